#pragma once
// Makes the alerts dashboard known to the shell under its window class, so
// the dashboards tree (through open_alerts_dashboard) and layout restore can
// open it. The main window calls it once at start-up.

#include "dashboards/alerts/alerts_dashboard_options.h"

namespace corvexa::dashboards {

void register_alerts_dashboard_window_class(AlertsDashboardOptions options = {});

}  // namespace corvexa::dashboards
