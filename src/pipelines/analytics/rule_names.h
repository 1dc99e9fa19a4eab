#pragma once
// Which names a rule may get: a new one a letter and 1 to 24 letters or
// digits, a renamed one letters and digits only. Rule keys hold the name in
// lower case, as the file gives it back after a reload.

#include <QString>

namespace corvexa::pipelines {

inline constexpr const char* NEW_RULE_NAME_PATTERN = "^[a-zA-Z][a-zA-Z0-9]{1,24}$";

bool is_valid_new_rule_name(const QString& name);
bool is_valid_rename(const QString& name);
QString rule_key(const QString& rule_prefix, const QString& name);

}  // namespace corvexa::pipelines
