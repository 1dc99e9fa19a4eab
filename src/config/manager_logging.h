#pragma once
// The configuration manager's logging category, "app.config.manager".

#include <QLoggingCategory>

namespace corvexa::config {
Q_DECLARE_LOGGING_CATEGORY(LOG_CONFIG_MANAGER)
}
