#pragma once
// The reduced player that windows outside the video library embed (the
// inputs test tab, the camera setup assistant, the alerts dashboard). It is
// made by the video library, loaded with the first one, and known here only
// through this interface. Event-loop thread only.

#include <QString>
#include <QWidget>
#include <functional>

#include "shell/app_services.h"

namespace corvexa::playback {

class MiniPlayer : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;

  // Stops what plays at once and prepares the address; the operator starts
  // it with the player's own button, or play() does. An empty address leaves
  // the player stopped with nothing to play.
  virtual void set_url(const QString& url) = 0;
  virtual QString url() const = 0;
  // Starts the prepared address; nothing without one or while it plays.
  virtual void play() = 0;
  // Stops at once and releases the media.
  virtual void stop_now() = 0;
  virtual bool is_playing() const = 0;
  // Plays a file again from its start when it ends (alert clips); players
  // that cannot loop ignore it.
  virtual void set_loop(bool loop) { (void)loop; }
  // The current picture at its source size (PNG or JPEG by the extension);
  // true when the file was written.
  virtual bool take_snapshot(const QString& file_path) = 0;

Q_SIGNALS:
  // Emitted when playback starts (true) and when it ends or fails (false),
  // once per change.
  void playing_changed(bool playing);
};

// What a mini player is made of: the device whose tunnel it may use (empty:
// none) and the stream's name on it (the overlay text).
struct MiniPlayerOptions {
  QString device_id;
  QString stream_name;
};

using MiniPlayerMaker = std::function<MiniPlayer*(
    const shell::AppServices& services, const MiniPlayerOptions& options, QWidget* parent)>;

// A new player from the video library (loaded on the first call); none when
// it cannot be loaded, with the reason in *error and the log.
MiniPlayer* make_mini_player(const shell::AppServices& services, const MiniPlayerOptions& options,
                             QWidget* parent, QString* error = nullptr);

// Tests make their players another way; an empty maker restores the library.
void set_mini_player_maker(MiniPlayerMaker maker);

}  // namespace corvexa::playback
