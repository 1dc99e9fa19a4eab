/*
 * Defines the LOG_PANEL category under which the panel's messages are logged.
 */
#include "playback/panel/panel_logging.h"

namespace corvexa::playback {

Q_LOGGING_CATEGORY(LOG_PANEL, "app.playback.panel")

}  // namespace corvexa::playback
