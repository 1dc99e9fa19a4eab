/*
 * Defines the logging category that the timeline's warnings are written to.
 */
#include "playback/timeline/timeline_logging.h"

Q_LOGGING_CATEGORY(LOG_TIMELINE, "app.playback.timeline")
