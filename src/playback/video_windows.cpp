/*
 * Ties the live and archive window classes to one lazily built library loader. Registration asks
 * that loader for a factory per class name, so both windows share its state.
 */
#include "playback/video_windows.h"

#include <QLoggingCategory>

#include "playback/video_library_api.h"

namespace corvexa::playback {

namespace {

Q_LOGGING_CATEGORY(lc_video_library, "app.playback.library")

}  // namespace

shell::WindowLibrary& video_library() {
  // Built at the first call and kept until the process ends, so the returned reference stays
  // usable for the registered factories.
  static shell::WindowLibrary library({CORVEXA_VIDEO_LIBRARY_NAME,
                                       VIDEO_LIBRARY_ENTRY,
                                       VIDEO_LIBRARY_API_VERSION,
                                       QStringLiteral("video"),
                                       &lc_video_library,
                                       {}});
  return library;
}

void register_video_window_classes() {
  for (const char* window_class : {shell::LIVE_WINDOW_CLASS, shell::ARCHIVE_WINDOW_CLASS})
    shell::register_window_class(window_class, video_library().factory(window_class));
}

}  // namespace corvexa::playback
