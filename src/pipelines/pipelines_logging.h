#pragma once
// The pipelines area's logging categories: the pipeline editor, the
// detection models and the analytics editor.

#include <QLoggingCategory>

namespace corvexa::pipelines {

Q_DECLARE_LOGGING_CATEGORY(LOG_PIPELINES)
Q_DECLARE_LOGGING_CATEGORY(LOG_MODELS)
Q_DECLARE_LOGGING_CATEGORY(LOG_ANALYTICS)

}  // namespace corvexa::pipelines
