#pragma once
// The live view window's entry in the window-class registry: one class name
// for both variants, the variant chosen from the `live_alternative_player`
// setting when each window is made (so a change reaches only windows opened
// afterwards). Event-loop thread only.

#include <QJsonObject>
#include <QString>

namespace corvexa::shell {
class MainAreaWindow;
struct AppServices;
}  // namespace corvexa::shell

namespace corvexa::playback {

// "<name> <stream> - live".
QString live_window_title(const QJsonObject& record);

// A live window for a "pipeline" item, of the variant the settings name.
shell::MainAreaWindow* make_live_window(const shell::AppServices& services,
                                        const QJsonObject& config, const QString& icon);

// Registers make_live_window itself (the console registers the loader of the
// video library instead; tests that link the library use this).
void register_live_window_classes();

}  // namespace corvexa::playback
