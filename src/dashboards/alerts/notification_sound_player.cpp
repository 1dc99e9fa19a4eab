/*
 * Drives one media player and its audio output to sound a file. Each request is announced before
 * anything is checked, while the playing state is reported from the player's own state changes, so
 * it also covers a sound that ends by itself.
 */
#include "dashboards/alerts/notification_sound_player.h"

#include <QUrl>

#include "dashboards/dashboards_logging.h"

namespace corvexa::dashboards {

NotificationSoundPlayer::NotificationSoundPlayer(QObject* parent) : QObject(parent) {
  player_.setAudioOutput(&output_);
  connect(&player_, &QMediaPlayer::errorOccurred, this, &NotificationSoundPlayer::on_error);
  connect(&player_, &QMediaPlayer::playbackStateChanged, this,
          [this](QMediaPlayer::PlaybackState state) {
            Q_EMIT playing_changed(state == QMediaPlayer::PlayingState);
          });
}

void NotificationSoundPlayer::play(const QString& path, int volume) {
  // Emitted even for an empty path, so listeners learn of requests that make no sound.
  Q_EMIT play_requested(path);
  if (path.isEmpty()) {
    qCWarning(LOG_DASHBOARDS) << "No notification sound to play";
    return;
  }
  qCInfo(LOG_DASHBOARDS).noquote() << "Playing notification sound" << path << "at volume" << volume;
  // Qt takes a volume from 0.0 to 1.0: 50 becomes 0.5, and 130 is clamped to 1.0.
  output_.setVolume(static_cast<float>(qBound(0, volume, 100)) / 100.0F);
  const QUrl source = QUrl::fromLocalFile(path);
  // The same file is not loaded again; going back to position 0 restarts it even when it was
  // paused or still playing.
  if (player_.source() != source) player_.setSource(source);
  player_.setPosition(0);
  player_.play();
}

void NotificationSoundPlayer::pause() { player_.pause(); }

void NotificationSoundPlayer::stop() { player_.stop(); }

bool NotificationSoundPlayer::is_playing() const {
  return player_.playbackState() == QMediaPlayer::PlayingState;
}

void NotificationSoundPlayer::on_error(QMediaPlayer::Error error, const QString& text) {
  if (error == QMediaPlayer::NoError) return;
  qCWarning(LOG_DASHBOARDS).noquote()
      << "Notification sound" << player_.source().toLocalFile() << "cannot be played:" << text;
}

}  // namespace corvexa::dashboards
