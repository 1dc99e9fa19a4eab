/*
 * Defines the category its header declares; logging rules address it as "app.system".
 */
#include "system/system_logging.h"

namespace corvexa::system {

Q_LOGGING_CATEGORY(LOG_SYSTEM, "app.system")

}  // namespace corvexa::system
