/*
 * Defines the logging category that the live view window's messages go to.
 */
#include "playback/live_window/live_window_logging.h"

namespace corvexa::playback {

Q_LOGGING_CATEGORY(LOG_LIVE_WINDOW, "app.playback.live_window")

}  // namespace corvexa::playback
