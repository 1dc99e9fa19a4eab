#pragma once
// The "Local tests" tab: an RTSP input's substreams offered to a mini player
// of this device, and the snapshot of the playing picture stored as the
// stream's background (registered with the manager as a new local file).
//
// Event-loop thread only. The manager belongs to the window; stop() stops
// the player and ends the subscription before the window lets it go.

#include <QPointer>
#include <QWidget>

#include "config/configuration_manager.h"
#include "shell/app_services.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace corvexa::playback {
class MiniPlayer;
}

namespace corvexa::inputs {

class InputLocalTestRightTab : public QWidget {
  Q_OBJECT
public:
  InputLocalTestRightTab(config::ConfigurationManager* manager, const shell::AppServices& services,
                         const QString& device_id, QWidget* parent = nullptr);

  void load_stream(const QString& stream_id);
  // Stores the playing picture as the background; false on any failure (logged).
  bool take_snapshot();
  void stop();

  const QString& stream_id() const { return stream_id_; }
  QGroupBox* box() const { return box_; }
  QComboBox* substreams() const { return substreams_; }
  QPushButton* snapshot_button() const { return snapshot_; }
  playback::MiniPlayer* player() const { return player_; }

Q_SIGNALS:
  // A new background picture is in the cache.
  void background_taken(const QString& stream_id);

private:
  void on_substream_chosen(int index);
  void on_config_changed(const QString& name, const QString& section, QObject* origin);

  QPointer<config::ConfigurationManager> manager_;
  QString stream_id_;
  QGroupBox* box_;
  QComboBox* substreams_;
  QPushButton* snapshot_;
  playback::MiniPlayer* player_ = nullptr;
  bool loading_ = false;
};

}  // namespace corvexa::inputs
