#pragma once
// Plays a dashboard's notification sound (Qt Multimedia). A sound that cannot
// be played is logged and nothing else: an alert must never raise a box
// because the desktop has no sound device.
// Event-loop thread only.

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QString>

namespace corvexa::dashboards {

class NotificationSoundPlayer : public QObject {
  Q_OBJECT
public:
  explicit NotificationSoundPlayer(QObject* parent = nullptr);

  // Plays the file from its start at volume 0..100.
  void play(const QString& path, int volume);
  void pause();
  void stop();
  bool is_playing() const;

Q_SIGNALS:
  // Every play(), with the file (empty when no sound is installed).
  void play_requested(const QString& path);
  void playing_changed(bool playing);

private:
  void on_error(QMediaPlayer::Error error, const QString& text);

  QMediaPlayer player_;
  QAudioOutput output_;
};

}  // namespace corvexa::dashboards
