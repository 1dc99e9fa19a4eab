// The web library's entry point (see web_library_api.h).

#include <QtGlobal>

#include "online/grafana_window.h"
#include "online/web_library_api.h"
#include "shell/window_openers.h"

namespace corvexa::online {

namespace {

// An unknown class name gives null. The window is created without a parent, so whoever receives
// the pointer has to take it over.
shell::MainAreaWindow* create_window(const QString& window_class,
                                     const shell::AppServices& services, const QJsonObject& config,
                                     const QString& icon) {
  if (window_class == QLatin1String(shell::GRAFANA_WINDOW_CLASS))
    return new GrafanaWindow(services, config, icon);
  return nullptr;
}

const WebLibraryApi API{WEB_LIBRARY_API_VERSION, &create_window};

}  // namespace

}  // namespace corvexa::online

// extern "C" keeps the exported name unmangled; it must match WEB_LIBRARY_ENTRY, the name the
// loader is given.
extern "C" Q_DECL_EXPORT const corvexa::online::WebLibraryApi* corvexa_web_library_api() {
  return &corvexa::online::API;
}
