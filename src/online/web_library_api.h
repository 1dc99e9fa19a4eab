#pragma once
// What the web library (the windows with the embedded browser, a shared
// library of its own so the browser engine is loaded only when the first web
// window opens) hands to the console: one C entry point giving this table.
// The library uses the console's own classes from the executable that loads
// it, so both must come from the same build.

#include <QJsonObject>
#include <QString>

namespace corvexa::shell {
class MainAreaWindow;
struct AppServices;
}  // namespace corvexa::shell

namespace corvexa::online {

// Raised whenever the table changes, so a stale library is refused.
inline constexpr int WEB_LIBRARY_API_VERSION = 2;
inline constexpr const char* WEB_LIBRARY_ENTRY = "corvexa_web_library_api";

struct WebLibraryApi {
  int version = 0;
  // A new window of that class (owned by the caller); none for a class the
  // library does not make. Event-loop thread.
  shell::MainAreaWindow* (*create_window)(const QString& window_class,
                                          const shell::AppServices& services,
                                          const QJsonObject& config, const QString& icon) = nullptr;
};

using WebLibraryEntry = const WebLibraryApi* (*)();

}  // namespace corvexa::online
