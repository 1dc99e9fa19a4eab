/*
 * Holds the single definition of each category that the header declares.
 */
#include "inputs/inputs_logging.h"

namespace corvexa::inputs {

Q_LOGGING_CATEGORY(LOG_INPUTS, "app.inputs")
Q_LOGGING_CATEGORY(LOG_ASSISTANT, "app.inputs.assistant")
Q_LOGGING_CATEGORY(LOG_ONVIF, "app.inputs.onvif")

}  // namespace corvexa::inputs
