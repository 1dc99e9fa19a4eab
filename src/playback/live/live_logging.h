#pragma once
// Logging category of the FFmpeg live path.

#include <QLoggingCategory>

namespace corvexa::playback {

Q_DECLARE_LOGGING_CATEGORY(LOG_LIVE)

}  // namespace corvexa::playback
