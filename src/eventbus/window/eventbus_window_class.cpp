/*
 * Registers a factory with the shell that holds both tab makers and builds the window from the
 * services, config and icon of each call.
 */
#include "eventbus/window/eventbus_window_class.h"

#include "eventbus/window/eventbus_management_window.h"
#include "shell/window_openers.h"

namespace corvexa::eventbus {

void register_eventbus_window_class(EventbusTabMaker alerts_tab, EventbusTabMaker channels_tab) {
  shell::register_window_class(
      shell::EVENTBUS_WINDOW_CLASS,
      [alerts_tab = std::move(alerts_tab), channels_tab = std::move(channels_tab)](
          const shell::AppServices& services, const QJsonObject& config,
          const QString& icon) -> shell::MainAreaWindow* {
        EventbusWindowOptions options;
        // Copied, not moved: the factory may run again and needs its makers intact.
        options.alerts_tab = alerts_tab;
        options.channels_tab = channels_tab;
        return make_eventbus_management_window(services, config, icon, std::move(options));
      });
}

}  // namespace corvexa::eventbus
