#pragma once
// The video library: the players, the FFmpeg live path and the live and
// archive windows, in a shared library of their own that the console loads
// when the first video window opens. libVLC and FFmpeg bring about a hundred
// shared libraries (every codec Debian builds them with); loading them at
// start cost the console about 80 ms and several MB before any video.

namespace corvexa::playback {

// Raised whenever the table changes, so a stale library is refused.
inline constexpr int VIDEO_LIBRARY_API_VERSION = 2;
inline constexpr const char* VIDEO_LIBRARY_ENTRY = "corvexa_video_library_api";
// The widget class of the mini player (see mini_player.h); its options are
// "device_id" and "stream_name".
inline constexpr const char* MINI_PLAYER_WIDGET_CLASS = "PlayerMini";

}  // namespace corvexa::playback
