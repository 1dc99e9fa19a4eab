#pragma once
// Logging category of the live view window.

#include <QLoggingCategory>

namespace corvexa::playback {

Q_DECLARE_LOGGING_CATEGORY(LOG_LIVE_WINDOW)

}  // namespace corvexa::playback
