#pragma once
// The three roles a device is reached under; records carry the text value.

#include <QString>
#include <stdexcept>

namespace corvexa {

enum class AiUserRole { VIEWER, OPERATOR, ADMIN };

// "viewer", "operator" or "admin".
QString role2val(AiUserRole role);

// Throws std::invalid_argument naming the text for anything but the three values.
AiUserRole val2role(const QString& text);

}  // namespace corvexa
