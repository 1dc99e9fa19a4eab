#pragma once
// The timeline's logging category.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(LOG_TIMELINE)
