#pragma once
// Makes the live and archive windows known to the window openers and the
// layout restore. The windows come from the video library, loaded when the
// first one is made (see video_library_api.h). Event-loop thread only.

#include "shell/window_library.h"

namespace corvexa::playback {

// The loader the registered factories use (tests point it at another file).
shell::WindowLibrary& video_library();

// Registers "LiveStreamFiltered" (both live players) and
// "ArchiveStreamFiltered", before any window is opened.
void register_video_window_classes();

}  // namespace corvexa::playback
