/*
 * Registers a factory that makes a new alerts dashboard window for each request.
 */
#include "dashboards/alerts/alerts_dashboard_window_class.h"

#include "dashboards/alerts/alerts_dashboard_main_widget.h"
#include "shell/window_openers.h"

namespace corvexa::dashboards {

void register_alerts_dashboard_window_class(AlertsDashboardOptions options) {
  shell::register_window_class(
      shell::ALERTS_DASHBOARD_WINDOW_CLASS,
      [options = std::move(options)](const shell::AppServices& services, const QJsonObject& config,
                                     const QString& icon) -> shell::MainAreaWindow* {
        // The lambda keeps one set of options and each window gets a copy. An exception from the
        // constructor passes on to the caller.
        return new AlertsDashboardMainWidget(config, services, icon, options);
      });
}

}  // namespace corvexa::dashboards
