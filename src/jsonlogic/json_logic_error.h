#pragma once
// The failure of a JsonLogic rule: an unknown operator or a malformed
// operation, found when the rule is compiled. The message is shown to the user.

#include <QString>
#include <stdexcept>

namespace corvexa::jsonlogic {

class JsonLogicError : public std::runtime_error {
public:
  explicit JsonLogicError(const QString& message);
  QString message() const;
};

}  // namespace corvexa::jsonlogic
