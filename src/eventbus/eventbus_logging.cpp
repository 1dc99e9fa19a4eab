/*
 * Defines the rules category once for all users of the header.
 */
#include "eventbus/eventbus_logging.h"

namespace corvexa::eventbus {

Q_LOGGING_CATEGORY(LOG_RULES, "app.eventbus.rules")

}  // namespace corvexa::eventbus
