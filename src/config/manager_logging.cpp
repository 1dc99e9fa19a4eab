/*
 * Defines the one logging category object that the header declares.
 */
#include "config/manager_logging.h"

namespace corvexa::config {
Q_LOGGING_CATEGORY(LOG_CONFIG_MANAGER, "app.config.manager")
}
