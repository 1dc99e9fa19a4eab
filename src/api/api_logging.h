#pragma once
// The device API client's logging category.

#include <QLoggingCategory>

namespace corvexa::api {

Q_DECLARE_LOGGING_CATEGORY(LOG_API)

}  // namespace corvexa::api
