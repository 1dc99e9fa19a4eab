#pragma once
// How rules see JSON values: truthiness and the JavaScript-style conversions
// behind comparisons and arithmetic, with this system's own rule for == and !=.
//
// Alert rules were written against the JavaScript evaluator, so a value is
// truthy, a number or a text exactly as JavaScript makes it. The exception:
// when either side of a loose comparison is a string, both sides are compared
// as texts ("1.0" == 1 is false here). Arrays and objects have no identity in
// JSON, so equality compares their contents.

#include <QJsonValue>
#include <QString>

namespace corvexa::jsonlogic {

// Empty arrays, 0, NaN, "", null, false and undefined are falsy; "0" is truthy.
bool jsonlogic_truthy(const QJsonValue& value);

// JavaScript's Number(value): null and "" give 0, text that is no number NaN.
double to_number(const QJsonValue& value);

// JavaScript's String(value): 1 gives "1", 1.5 "1.5", [1, null] "1,".
QString to_text(const QJsonValue& value);

// The shortest text that reads back as the number, in JavaScript's layout.
QString number_text(double number);

// == with a string on a side compares texts; otherwise JavaScript's ==.
bool loose_equals(const QJsonValue& left, const QJsonValue& right);

// === : the same kind of value and the same value.
bool strict_equals(const QJsonValue& left, const QJsonValue& right);

// JavaScript's < and <=: two texts compare as texts, anything else as numbers.
bool less_than(const QJsonValue& left, const QJsonValue& right);
bool less_or_equal(const QJsonValue& left, const QJsonValue& right);

}  // namespace corvexa::jsonlogic
