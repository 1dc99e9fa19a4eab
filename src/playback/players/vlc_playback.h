#pragma once
// One player's libVLC objects: its instance, its media player, the media
// being played (with the RTSP bridge behind it, if any) and, for file loops,
// a list player with its media list. Nothing is shared between players.
// release() takes them down in a fixed order: events first, the bridge's
// reads unblocked, list player and media list, then media player, media,
// bridge and instance.
//
// Threads: event-loop thread only. Once release() returned no libVLC thread
// of this player runs and no event of it is delivered any more.

#include <QString>
#include <QStringList>
#include <memory>

#include "playback/players/rtsp_bridge.h"

struct libvlc_instance_t;
struct libvlc_media_t;
struct libvlc_media_player_t;
struct libvlc_media_list_t;
struct libvlc_media_list_player_t;

namespace corvexa::playback {

class VlcEventRelay;

class VlcPlayback {
public:
  explicit VlcPlayback(VlcEventRelay& relay);
  ~VlcPlayback();
  VlcPlayback(const VlcPlayback&) = delete;
  VlcPlayback& operator=(const VlcPlayback&) = delete;

  // False (and logged) when libVLC refuses the options.
  bool create_instance(const QStringList& options);
  libvlc_instance_t* instance() const { return instance_; }

  // A media for the address: through an RTSP bridge when `bridged`, else a
  // location ("scheme://...") or a local path; each option added to it.
  // None (and logged) when libVLC could not make one.
  struct NewMedia {
    libvlc_media_t* media = nullptr;
    std::unique_ptr<RtspBridge> bridge;
  };
  NewMedia new_media(const QString& address, bool bridged, const QStringList& options) const;

  // Creates the media player once, with libVLC's own mouse and key handling
  // on the video off, and the relay attached. True when it was made now.
  bool ensure_player();
  libvlc_media_player_t* player() const { return player_; }

  // Plays `media` from now on; the media before it (and its bridge, whose
  // reads are unblocked first) is released.
  void set_media(NewMedia media);
  libvlc_media_t* media() const { return media_; }
  RtspBridge* bridge() const { return bridge_.get(); }

  // File loops: `media` becomes the only item of a new media list played by
  // the list player, which is made once and bound to the media player.
  void set_list_media(NewMedia media);
  libvlc_media_list_player_t* list_player() const { return list_player_; }

  void release();
  bool empty() const { return !instance_ && !player_; }

private:
  void release_media();

  VlcEventRelay& relay_;
  libvlc_instance_t* instance_ = nullptr;
  libvlc_media_player_t* player_ = nullptr;
  libvlc_media_t* media_ = nullptr;
  std::unique_ptr<RtspBridge> bridge_;
  libvlc_media_list_t* media_list_ = nullptr;
  libvlc_media_list_player_t* list_player_ = nullptr;
};

}  // namespace corvexa::playback
