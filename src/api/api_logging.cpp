/*
 * Defines the LOG_API category object, named "app.api" for logging filter rules.
 */
#include "api/api_logging.h"

namespace corvexa::api {

Q_LOGGING_CATEGORY(LOG_API, "app.api")

}  // namespace corvexa::api
