/*
 * Defines the area's logging categories, which filter rules address by their dotted names.
 */
#include "pipelines/pipelines_logging.h"

namespace corvexa::pipelines {

Q_LOGGING_CATEGORY(LOG_PIPELINES, "app.pipelines")
Q_LOGGING_CATEGORY(LOG_MODELS, "app.pipelines.models")
Q_LOGGING_CATEGORY(LOG_ANALYTICS, "app.pipelines.analytics")

}  // namespace corvexa::pipelines
