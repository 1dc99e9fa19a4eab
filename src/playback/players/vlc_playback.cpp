/*
 * Owns the libVLC handles of one player and keeps their creation, exchange and release in a
 * workable order. An instance comes first, because media and media player are made from it;
 * new_media then hands out a media that set_media or set_list_media takes over. The bridge travels
 * with its media from creation to release, since the media reads through it. The member pointers
 * double as state: null means not made or already released, which lets release() run repeatedly.
 */
#include "playback/players/vlc_playback.h"

#include <vlc/vlc.h>

#include <atomic>
#include <vector>

#include "playback/players/players_logging.h"
#include "playback/players/vlc_event_relay.h"

namespace corvexa::playback {

namespace {

// Events of a released media player may still be queued; a new media player
// gets a new session number so that they are told apart.
quint64 next_session() {
  // Counting starts at 1, so 0 stays free to mean "no session", as the widget's event handler
  // treats it. The counter is shared by the players of the process, so two players do not get the
  // same number.
  static std::atomic<quint64> counter{0};
  return ++counter;
}

QString libvlc_error_text() {
  // libVLC returns null when it has no error recorded for this thread.
  const char* text = libvlc_errmsg();
  return text ? QString::fromUtf8(text) : QStringLiteral("no reason given");
}

}  // namespace

VlcPlayback::VlcPlayback(VlcEventRelay& relay) : relay_(relay) {}

VlcPlayback::~VlcPlayback() { release(); }

bool VlcPlayback::create_instance(const QStringList& options) {
  // Owns the UTF-8 bytes that the bare pointers in `arguments` refer to, so it must live until
  // libvlc_new has returned.
  std::vector<QByteArray> encoded;
  encoded.reserve(static_cast<size_t>(options.size()));
  for (const QString& option : options) encoded.push_back(option.toUtf8());
  std::vector<const char*> arguments;
  for (const QByteArray& option : encoded) arguments.push_back(option.constData());
  // Overwrites instance_, so call this only while no instance is held.
  instance_ = libvlc_new(static_cast<int>(arguments.size()), arguments.data());
  if (!instance_)
    qCCritical(LOG_PLAYERS).noquote()
        << "libVLC refused the options" << options.join(' ') << ":" << libvlc_error_text();
  return instance_ != nullptr;
}

VlcPlayback::NewMedia VlcPlayback::new_media(const QString& address, bool bridged,
                                             const QStringList& options) const {
  NewMedia made;
  if (!instance_) return made;
  if (bridged) {
    made.bridge = std::make_unique<RtspBridge>(address);
    made.media = made.bridge->new_media(instance_);
  } else if (address.contains(QLatin1String("://"))) {
    made.media = libvlc_media_new_location(instance_, address.toUtf8().constData());
  } else {
    made.media = libvlc_media_new_path(instance_, address.toUtf8().constData());
  }
  if (!made.media) {
    qCCritical(LOG_PLAYERS).noquote()
        << "libVLC cannot make a media of" << address << ":" << libvlc_error_text();
    // A result without a media carries no bridge either, so testing `media` is enough.
    made.bridge.reset();
    return made;
  }
  for (const QString& option : options)
    libvlc_media_add_option(made.media, option.toUtf8().constData());
  return made;
}

bool VlcPlayback::ensure_player() {
  // False covers "already there", "no instance" and "failed" alike; callers test player() to learn
  // whether one exists.
  if (player_ || !instance_) return false;
  player_ = libvlc_media_player_new(instance_);
  if (!player_) {
    qCCritical(LOG_PLAYERS).noquote()
        << "libVLC cannot make a media player:" << libvlc_error_text();
    return false;
  }
  // The widgets handle the mouse and the keys on the video themselves.
  libvlc_video_set_mouse_input(player_, 0);
  libvlc_video_set_key_input(player_, 0);
  // The fresh session number makes events still queued from an earlier media player recognisable
  // as stale.
  relay_.attach(player_, next_session());
  return true;
}

void VlcPlayback::set_media(NewMedia media) {
  if (!player_ || !media.media) return;
  // The old bridge is interrupted before the switch so that a blocked read does not hold libVLC up
  // while it drops the old media. Our reference and the bridge go only after the player has moved
  // to the new media.
  if (bridge_) bridge_->interrupt();
  libvlc_media_player_set_media(player_, media.media);
  release_media();
  media_ = media.media;
  bridge_ = std::move(media.bridge);
}

void VlcPlayback::set_list_media(NewMedia media) {
  if (!player_ || !media.media) return;
  if (!list_player_) {
    list_player_ = libvlc_media_list_player_new(instance_);
    if (!list_player_) {
      // The media goes first; its bridge is destroyed with the parameter on return.
      libvlc_media_release(media.media);
      return;
    }
    // Binding the existing media player keeps its window, event relay and settings in use for
    // loops.
    libvlc_media_list_player_set_media_player(list_player_, player_);
  }
  libvlc_media_list_t* list = libvlc_media_list_new(instance_);
  // libVLC requires the list lock to be held while items are added.
  libvlc_media_list_lock(list);
  // The list takes its own reference, so ours stays valid in media_ for statistics and track
  // queries.
  libvlc_media_list_add_media(list, media.media);
  libvlc_media_list_unlock(list);
  if (bridge_) bridge_->interrupt();
  libvlc_media_list_player_set_media_list(list_player_, list);
  if (media_list_) libvlc_media_list_release(media_list_);
  media_list_ = list;
  release_media();
  media_ = media.media;
  bridge_ = std::move(media.bridge);
}

void VlcPlayback::release_media() {
  if (media_) libvlc_media_release(media_);
  media_ = nullptr;
  // Must follow the media's release, because the media reads through the bridge.
  bridge_.reset();
}

void VlcPlayback::release() {
  // Detaching first keeps the stop events caused below from reaching the widget.
  relay_.detach();
  // Stopping waits for libVLC's input to finish, which a read blocked in the bridge would delay.
  if (bridge_) bridge_->interrupt();
  if (list_player_) {
    libvlc_media_list_player_set_pause(list_player_, 1);
    libvlc_media_list_player_stop(list_player_);
    libvlc_media_list_player_release(list_player_);
    list_player_ = nullptr;
  }
  if (media_list_) {
    libvlc_media_list_release(media_list_);
    media_list_ = nullptr;
  }
  if (player_) {
    libvlc_media_player_set_pause(player_, 1);
    libvlc_media_player_stop(player_);
    libvlc_media_player_release(player_);
    player_ = nullptr;
  }
  release_media();
  if (instance_) {
    libvlc_release(instance_);
    instance_ = nullptr;
  }
}

}  // namespace corvexa::playback
