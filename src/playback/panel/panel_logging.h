#pragma once
// The side panel's logging category.

#include <QLoggingCategory>

namespace corvexa::playback {

Q_DECLARE_LOGGING_CATEGORY(LOG_PANEL)

}  // namespace corvexa::playback
