#include "pipelines/analytics/rule_names.h"

#include <QRegularExpression>

namespace corvexa::pipelines {

bool is_valid_new_rule_name(const QString& name) {
  static const QRegularExpression pattern(QString::fromLatin1(NEW_RULE_NAME_PATTERN));
  return pattern.match(name).hasMatch();
}

bool is_valid_rename(const QString& name) {
  // ASCII only: the name becomes part of an INI key the device reads.
  static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9]+$"));
  return pattern.match(name).hasMatch();
}

QString rule_key(const QString& rule_prefix, const QString& name) {
  return rule_prefix + name.toLower();
}

}  // namespace corvexa::pipelines
