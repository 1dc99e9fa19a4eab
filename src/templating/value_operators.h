#pragma once
// The operators of the expression language with Python's meaning: int and
// float arithmetic, str concatenation and repetition, `%` formatting, and
// comparisons, raising TemplateError (TypeError, ZeroDivisionError, ...).

#include "templating/value.h"

namespace corvexa::templating {

class ValueOperators {
public:
  static Value binary(const QString& op, const Value& left, const Value& right);
  static Value negate(const Value& operand);
  static Value plus(const Value& operand);
  static bool compare(const QString& op, const Value& left, const Value& right);
  static Value subscript(const Value& container, const Value& key);

private:
  static Value add(const Value& left, const Value& right);
  static Value subtract(const Value& left, const Value& right);
  static Value multiply(const Value& left, const Value& right);
  static Value divide(const Value& left, const Value& right);
  static Value floor_divide(const Value& left, const Value& right);
  static Value modulo(const Value& left, const Value& right);
  static bool equal(const Value& left, const Value& right);
  static bool contains(const Value& container, const Value& item);
  static int order(const QString& op, const Value& left, const Value& right);
};

}  // namespace corvexa::templating
