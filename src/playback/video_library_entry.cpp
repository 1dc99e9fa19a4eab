// The video library's entry point (see video_library_api.h).

#include <QtGlobal>

#include "playback/archive_window/archive_stream_filtered.h"
#include "playback/live_window/live_window_classes.h"
#include "playback/players/mini_player_adaptor.h"
#include "playback/video_library_api.h"
#include "shell/window_library.h"
#include "shell/window_openers.h"

namespace corvexa::playback {

namespace {

// Compares the requested class name with the two window classes and hands the arguments on
// unchanged to the matching maker. Another name gives null, so the caller has to check the result
// before using it.
shell::MainAreaWindow* create_window(const QString& window_class,
                                     const shell::AppServices& services, const QJsonObject& config,
                                     const QString& icon) {
  if (window_class == QLatin1String(shell::LIVE_WINDOW_CLASS))
    return make_live_window(services, config, icon);
  if (window_class == QLatin1String(shell::ARCHIVE_WINDOW_CLASS))
    return make_archive_window(services, config, icon);
  return nullptr;
}

QWidget* create_widget(const QString& widget_class, const shell::AppServices& services,
                       const QJsonObject& options, QWidget* parent) {
  // Rejecting other names first means the options are read for the mini player alone. A missing or
  // non-text option arrives as an empty string, not as an error.
  if (widget_class != QLatin1String(MINI_PLAYER_WIDGET_CLASS)) return nullptr;
  return new MiniPlayerAdaptor(
      services, {options.value("device_id").toString(), options.value("stream_name").toString()},
      parent);
}

const shell::WindowLibraryApi API{VIDEO_LIBRARY_API_VERSION, &create_window, &create_widget};

}  // namespace

}  // namespace corvexa::playback

// C linkage keeps the symbol's name unmangled, so it matches the text in VIDEO_LIBRARY_ENTRY;
// rename both together.
extern "C" Q_DECL_EXPORT const corvexa::shell::WindowLibraryApi* corvexa_video_library_api() {
  return &corvexa::playback::API;
}
