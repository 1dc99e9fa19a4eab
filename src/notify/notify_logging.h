#pragma once
// The notification sender's logging category: what it sends where and how
// each service answered, with every secret masked, so these lines can be
// shown to the user as they are.

#include <QLoggingCategory>

namespace corvexa::notify {

Q_DECLARE_LOGGING_CATEGORY(LOG_NOTIFY)

}  // namespace corvexa::notify
