#include "notify/notify_logging.h"

namespace corvexa::notify {

Q_LOGGING_CATEGORY(LOG_NOTIFY, "app.notify")

}  // namespace corvexa::notify
