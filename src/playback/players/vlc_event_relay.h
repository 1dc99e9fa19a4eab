#pragma once
// Carries a media player's libVLC events from libVLC's threads to the
// event-loop thread, where the player handles them. Each event is tagged
// with the session it came from, so that an event still queued when its
// media player was released is recognised and dropped.
//
// Threads: attach and detach on the event-loop thread (the relay's own).
// libVLC calls back on its threads and only posts an event to the relay;
// libVLC runs callbacks under its event manager's lock, which detach also
// takes, so once detach returned no callback is running or will run, and
// events posted before are discarded with the relay if it is deleted.

#include <QEvent>
#include <QObject>

struct libvlc_event_t;
struct libvlc_media_player_t;

namespace corvexa::playback {

struct VlcPlayerEvent {
  enum class Kind { OPENING, PLAYING, PAUSED, STOPPED, END_REACHED, ERROR, BUFFERING, TIME };
  Kind kind = Kind::STOPPED;
  quint64 session = 0;
  qint64 time_ms = 0;  // TIME
  float cache = 0.0f;  // BUFFERING, percent
};

class VlcEventRelay : public QObject {
  Q_OBJECT
public:
  explicit VlcEventRelay(QObject* parent = nullptr);
  ~VlcEventRelay() override;

  // Subscribes to the state events, buffering and time of the player.
  void attach(libvlc_media_player_t* player, quint64 session);
  // Safe to call when not attached.
  void detach();
  bool attached() const { return player_ != nullptr; }
  // The session events now carry; 0 while detached.
  quint64 session() const { return player_ ? session_ : 0; }

Q_SIGNALS:
  void vlc_event(const corvexa::playback::VlcPlayerEvent& event);

protected:
  bool event(QEvent* event) override;

private:
  static void on_libvlc_event(const libvlc_event_t* event, void* relay);

  libvlc_media_player_t* player_ = nullptr;
  quint64 session_ = 0;
};

}  // namespace corvexa::playback

Q_DECLARE_METATYPE(corvexa::playback::VlcPlayerEvent)
