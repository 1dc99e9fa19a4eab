#pragma once
// The dashboards area's logging category: the alerts store, its
// synchronisation, the dashboards registry and the dashboard windows.

#include <QLoggingCategory>

namespace corvexa::dashboards {

Q_DECLARE_LOGGING_CATEGORY(LOG_DASHBOARDS)

}  // namespace corvexa::dashboards
