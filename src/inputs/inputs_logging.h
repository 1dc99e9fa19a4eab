#pragma once
// The inputs area's logging categories: the editor, the camera setup
// assistant and the ONVIF client.

#include <QLoggingCategory>

namespace corvexa::inputs {

Q_DECLARE_LOGGING_CATEGORY(LOG_INPUTS)
Q_DECLARE_LOGGING_CATEGORY(LOG_ASSISTANT)
Q_DECLARE_LOGGING_CATEGORY(LOG_ONVIF)

}  // namespace corvexa::inputs
