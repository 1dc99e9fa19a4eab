#pragma once
// The event-bus area's logging categories: alert rules and the windows that
// edit them.

#include <QLoggingCategory>

namespace corvexa::eventbus {

Q_DECLARE_LOGGING_CATEGORY(LOG_RULES)

}  // namespace corvexa::eventbus
