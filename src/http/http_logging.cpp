/*
 * Defines the pool's log category, with debug messages off by default.
 */
#include "http/http_logging.h"

namespace corvexa::http {

Q_LOGGING_CATEGORY(LOG_HTTP_POOL, "app.http.pool", QtInfoMsg)

}  // namespace corvexa::http
