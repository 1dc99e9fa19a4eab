/*
 * Subscribes to a fixed set of media player events and re-emits them as a Qt signal on the relay's
 * own thread. The libVLC callback copies what it needs into a value, tags it with the current
 * session and posts it as a custom event. Qt's event loop later hands that to event(), which emits
 * the signal. Session numbers are not compared here, so the receiver has to recognise stale ones.
 */
#include "playback/players/vlc_event_relay.h"

#include <vlc/vlc.h>

#include <QCoreApplication>
#include <array>

namespace corvexa::playback {

namespace {

const QEvent::Type RELAYED_EVENT = static_cast<QEvent::Type>(QEvent::registerEventType());

class RelayedEvent : public QEvent {
public:
  explicit RelayedEvent(const VlcPlayerEvent& event) : QEvent(RELAYED_EVENT), event_(event) {}
  const VlcPlayerEvent& vlc_event() const { return event_; }

private:
  VlcPlayerEvent event_;
};

// attach and detach both walk this list, which keeps subscriptions and removals paired. A type
// added here also needs a case in on_libvlc_event, or it is dropped there.
constexpr std::array<libvlc_event_e, 8> SUBSCRIBED = {
    libvlc_MediaPlayerOpening,   libvlc_MediaPlayerPlaying,    libvlc_MediaPlayerPaused,
    libvlc_MediaPlayerStopped,   libvlc_MediaPlayerEndReached, libvlc_MediaPlayerEncounteredError,
    libvlc_MediaPlayerBuffering, libvlc_MediaPlayerTimeChanged};

}  // namespace

VlcEventRelay::VlcEventRelay(QObject* parent) : QObject(parent) {}

VlcEventRelay::~VlcEventRelay() { detach(); }

void VlcEventRelay::attach(libvlc_media_player_t* player, quint64 session) {
  detach();
  // Session and player are set before subscribing, because a callback may run on another thread as
  // soon as the first subscription exists, and it reads session_.
  session_ = session;
  player_ = player;
  libvlc_event_manager_t* manager = libvlc_media_player_event_manager(player_);
  for (libvlc_event_e type : SUBSCRIBED)
    libvlc_event_attach(manager, type, &VlcEventRelay::on_libvlc_event, this);
}

void VlcEventRelay::detach() {
  if (!player_) return;
  // The event manager belongs to the player, so detach has to run before the player is released.
  libvlc_event_manager_t* manager = libvlc_media_player_event_manager(player_);
  for (libvlc_event_e type : SUBSCRIBED)
    libvlc_event_detach(manager, type, &VlcEventRelay::on_libvlc_event, this);
  player_ = nullptr;
}

void VlcEventRelay::on_libvlc_event(const libvlc_event_t* event, void* relay) {
  auto* self = static_cast<VlcEventRelay*>(relay);
  // The libVLC event is valid only during the callback, so its values are copied out.
  VlcPlayerEvent relayed;
  relayed.session = self->session_;
  switch (event->type) {
    case libvlc_MediaPlayerOpening: relayed.kind = VlcPlayerEvent::Kind::OPENING; break;
    case libvlc_MediaPlayerPlaying: relayed.kind = VlcPlayerEvent::Kind::PLAYING; break;
    case libvlc_MediaPlayerPaused: relayed.kind = VlcPlayerEvent::Kind::PAUSED; break;
    case libvlc_MediaPlayerStopped: relayed.kind = VlcPlayerEvent::Kind::STOPPED; break;
    case libvlc_MediaPlayerEndReached: relayed.kind = VlcPlayerEvent::Kind::END_REACHED; break;
    case libvlc_MediaPlayerEncounteredError: relayed.kind = VlcPlayerEvent::Kind::ERROR; break;
    case libvlc_MediaPlayerBuffering:
      relayed.kind = VlcPlayerEvent::Kind::BUFFERING;
      relayed.cache = event->u.media_player_buffering.new_cache;
      break;
    case libvlc_MediaPlayerTimeChanged:
      relayed.kind = VlcPlayerEvent::Kind::TIME;
      relayed.time_ms = event->u.media_player_time_changed.new_time;
      break;
    default: return;
  }
  // postEvent may be called from any thread and takes ownership of the event, which Qt deletes
  // after delivery.
  QCoreApplication::postEvent(self, new RelayedEvent(relayed));
}

bool VlcEventRelay::event(QEvent* event) {
  if (event->type() != RELAYED_EVENT) return QObject::event(event);
  Q_EMIT vlc_event(static_cast<RelayedEvent*>(event)->vlc_event());
  return true;
}

}  // namespace corvexa::playback
