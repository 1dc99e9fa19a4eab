#pragma once
// The full embedded player of the live view and archive playback windows:
// title bar, video, position slider, seek and speed controls, digital zoom,
// full screen, snapshots to the image tool and, for a live window, an
// "Archive" button that opens the archive of the same stream.
// Event-loop thread only (see VlcPlayerWidget for the libVLC side).

#include <QJsonObject>

#include "playback/players/vlc_player_widget.h"

class QToolBar;

namespace corvexa::playback {

struct PlayerConfig {
  QString window_name = QStringLiteral("Player");  // title bar and full-screen overlay
  QString icon_name;  // themed icon of the title bar and the full-screen window
  QString group_name;
  // The live window's tree item: with it, "Archive" opens that stream's archive.
  QJsonObject archive_link_settings;
  // The archive window's tree item; only its name is used (snapshot folder).
  QJsonObject device_settings;
};

class Player : public VlcPlayerWidget {
  Q_OBJECT
public:
  explicit Player(const shell::AppServices& services, PlayerConfig config = {},
                  QWidget* parent = nullptr);

  // Opens and starts playing. Failures do not come back from here: libVLC's
  // errors arrive as a stopped or ended state.
  void open_media(const QString& url);

  // Relative jumps (no bounds) and the playback rate (halved or doubled).
  void jump(int seconds);
  void slower();
  void faster();
  double rate() const { return rate_; }

  QString group_name() const { return config_.group_name; }
  const QJsonObject& archive_link_settings() const { return config_.archive_link_settings; }
  const QJsonObject& device_settings() const { return config_.device_settings; }

  QToolBar* playback_toolbar() const { return playback_toolbar_; }
  QSlider* position_slider() const { return slider_; }

protected:
  std::optional<QString> snapshot_folder() const override;

private:
  QWidget* build_top_row();
  QWidget* build_bottom_row();
  QToolBar* build_playback_toolbar();
  QPushButton* add_jump_button(QToolBar* bar, const char* name, const QString& tooltip,
                               int seconds);
  QToolButton* add_jump_menu(QToolBar* bar, const char* name, const QString& tooltip,
                             const QString& entry, int sign);
  void set_rate(double rate);

  PlayerConfig config_;
  QToolBar* playback_toolbar_ = nullptr;
};

}  // namespace corvexa::playback
