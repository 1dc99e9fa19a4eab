/*
 * Defines the logging category "app.dashboards" that the dashboards code writes to.
 */
#include "dashboards/dashboards_logging.h"

namespace corvexa::dashboards {

Q_LOGGING_CATEGORY(LOG_DASHBOARDS, "app.dashboards")

}  // namespace corvexa::dashboards
