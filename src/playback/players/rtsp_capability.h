#pragma once
// Whether the libVLC this process loaded can open rtsp:// addresses itself.
// Builds without the live555 module (Debian's, for one) cannot; the players
// then feed RTSP through the in-process bridge instead.
// Any thread; the answer is found once per process and logged once.

namespace corvexa::playback {

bool libvlc_plays_rtsp();

}  // namespace corvexa::playback
