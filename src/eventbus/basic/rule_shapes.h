#pragma once
// The JsonLogic shapes basic-mode rules are made of. Typed values stay JSON
// strings: the device's evaluator compares a numeric string with a number as
// numbers, and the text is kept exactly as the user typed it.

#include <QJsonObject>
#include <QList>
#include <QString>

namespace corvexa::eventbus {

inline constexpr const char* VALUE_VAR = "_data.fields.val";

// {OP: [{"var": VAR}, VALUE]}
QJsonObject compare(const QString& op, const QString& var, const QString& value);
// {"==": [{"var": VAR}, VALUE]}
QJsonObject tag_equals(const QString& var, const QString& value);
// {OP: [{"var": "_data.fields.val"}, VALUE]}
QJsonObject value_compare(const QString& op, const QString& value);
// Some detected object has an analytics item moving in the direction.
QJsonObject direction_condition(const QString& direction);
// {} for none, the condition itself for one, else {JOIN: [C1, C2, ...]}.
QJsonObject join_conditions(const QString& join, const QList<QJsonObject>& conditions);
// The operator that compares the idle share as OP compares the load:
// ">=" gives "<=", ">" gives "<", anything else stays.
QString mirrored_operator(const QString& op);

}  // namespace corvexa::eventbus
