/*
 * Builds the JsonLogic objects for the parts' rules. The comparison helpers all end in compare(),
 * and join_conditions() combines their results.
 */
#include "eventbus/basic/rule_shapes.h"

#include <QJsonArray>

namespace corvexa::eventbus {

namespace {
QJsonObject var(const QString& path) { return {{"var", path}}; }
}  // namespace

QJsonObject compare(const QString& op, const QString& path, const QString& value) {
  return {{op, QJsonArray{var(path), value}}};
}

QJsonObject tag_equals(const QString& path, const QString& value) {
  return compare(QStringLiteral("=="), path, value);
}

QJsonObject value_compare(const QString& op, const QString& value) {
  return compare(op, QString::fromLatin1(VALUE_VAR), value);
}

// Two nested "some" tests: inside the inner one, paths are relative to the current object or
// analytics item, hence the short "analytics" and "dirStatus".
QJsonObject direction_condition(const QString& direction) {
  const QJsonObject moves{{"in", QJsonArray{direction, var("dirStatus")}}};
  const QJsonObject in_analytics{{"some", QJsonArray{var("analytics"), moves}}};
  return {{"some", QJsonArray{var("_data.object"), in_analytics}}};
}

// Empty conditions are dropped before counting, so {} and C joined by "and" give plain C.
QJsonObject join_conditions(const QString& join, const QList<QJsonObject>& conditions) {
  QJsonArray present;
  for (const QJsonObject& condition : conditions)
    if (!condition.isEmpty()) present.append(condition);
  if (present.isEmpty()) return {};
  if (present.size() == 1) return present.first().toObject();
  return {{join, present}};
}

// "==" needs no mirroring and passes through unchanged.
QString mirrored_operator(const QString& op) {
  if (op == QLatin1String(">=")) return QStringLiteral("<=");
  if (op == QLatin1String(">")) return QStringLiteral("<");
  return op;
}

}  // namespace corvexa::eventbus
