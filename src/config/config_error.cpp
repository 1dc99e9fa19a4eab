/*
 * Stores the message as UTF-8, which message() decodes back unchanged.
 */
#include "config/config_error.h"

namespace corvexa::config {

ConfigError::ConfigError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), kind_(kind) {}

}  // namespace corvexa::config
