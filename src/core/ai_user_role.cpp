/*
 * Converts roles to their record text and back, with role2val() holding the one spelling that
 * val2role() compares against, case-sensitively.
 */
#include "core/ai_user_role.h"

namespace corvexa {

QString role2val(AiUserRole role) {
  switch (role) {
    case AiUserRole::VIEWER: return QStringLiteral("viewer");
    case AiUserRole::OPERATOR: return QStringLiteral("operator");
    case AiUserRole::ADMIN: return QStringLiteral("admin");
  }
  return {};
}

AiUserRole val2role(const QString& text) {
  // A new role must be added to this list as well as to role2val().
  for (const AiUserRole role : {AiUserRole::VIEWER, AiUserRole::OPERATOR, AiUserRole::ADMIN}) {
    if (role2val(role) == text) return role;
  }
  throw std::invalid_argument(
      QStringLiteral("'%1' is not a valid AiUserRole").arg(text).toStdString());
}

}  // namespace corvexa
