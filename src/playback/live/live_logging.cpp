/*
 * Defines the category, whose name logging filter rules can match.
 */
#include "playback/live/live_logging.h"

namespace corvexa::playback {

Q_LOGGING_CATEGORY(LOG_LIVE, "app.playback.live")

}  // namespace corvexa::playback
