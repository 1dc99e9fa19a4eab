/*
 * Carries the message as UTF-8 through std::runtime_error and turns it back into a QString.
 */
#include "jsonlogic/json_logic_error.h"

namespace corvexa::jsonlogic {

JsonLogicError::JsonLogicError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

QString JsonLogicError::message() const { return QString::fromStdString(what()); }

}  // namespace corvexa::jsonlogic
