#pragma once
// The picture side of a live view window, one per variant: it plays an
// address and tells the window the status text, whether the picture is
// live, when the stream stopped (the window tries again), where the
// timeline cursor belongs and, for the libVLC player, buffering and media
// records for the side panel.
//
// Event-loop thread only. After stop() nothing is emitted any more.

#include <QJsonObject>
#include <QObject>
#include <QString>

class QWidget;

namespace corvexa::playback {

class Player;

class LivePicture : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // The widget to place in the window (owned by whoever it is added to).
  virtual QWidget* widget() const = 0;
  // The libVLC player, none for the painted variant.
  virtual Player* player() const { return nullptr; }
  virtual void open(const QString& url) = 0;
  // The variant's stop sequence; may run more than once.
  virtual void stop() = 0;

Q_SIGNALS:
  void status_changed(const QString& text);
  void playing_changed(bool playing);
  // The stream ended or could not be played; another attempt is due.
  void stream_stopped();
  // Wall-clock seconds of the picture shown, at most once a second.
  void cursor_moved(double seconds);
  void buffering(int percent);
  void media_info(const QJsonObject& record);
  void media_stats(const QJsonObject& record);
};

}  // namespace corvexa::playback
