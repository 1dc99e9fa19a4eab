/*
 * Works out one operator on tagged values. Arithmetic runs from binary to one function per
 * operator; where ints and floats differ, the pair of ints is tested before doubles are used, and
 * a pair of types that fits no rule throws a TemplateError named after Python's exception.
 * Comparisons run from compare to equal, contains or order, and contains uses equal for the
 * members of a sequence. No state is kept between calls, and operands are read only, so a result
 * is a value of its own.
 */
#include "templating/value_operators.h"

#include <cmath>
#include <limits>

#include "templating/percent_format.h"
#include "templating/template_error.h"

namespace corvexa::templating {
namespace {

TemplateError unsupported(const QString& op, const Value& left, const Value& right) {
  return TemplateError("TypeError", QString("unsupported operand type(s) for %1: '%2' and '%3'")
                                        .arg(op, left.type_name(), right.type_name()));
}

TemplateError overflow() {
  // Python's integers never overflow; ours are 64 bits, so say so plainly.
  return TemplateError("OverflowError", "integer result out of 64-bit range");
}

bool both_ints(const Value& left, const Value& right) { return left.is_int() && right.is_int(); }
// Two ints or bools pass here too, so a caller that needs exact integer arithmetic must test
// both_ints first.
bool both_numbers(const Value& left, const Value& right) {
  return left.is_number() && right.is_number();
}

// A count of zero or below gives an empty string: "ab" * 3 is "ababab", "ab" * -1 is "".
QString repeated(const QString& text, qint64 times) {
  return times > 0 ? text.repeated(qsizetype(times)) : QString();
}

// C++ division cuts towards zero, Python's rounds down, so the quotient drops by one when there is
// a remainder and the signs differ. For -7 // 2, -7 / 2 is -3 with remainder -1, which gives -4; 7
// // 2 stays 3. The callers rule out b == 0 first.
qint64 floor_div(qint64 a, qint64 b) {
  const qint64 quotient = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? quotient - 1 : quotient;
}

// fmod gives the remainder the sign of a, Python the sign of b. For -7.5 % 2, fmod gives -1.5 and
// adding 2 makes it 0.5.
double float_mod(double a, double b) {
  double rest = std::fmod(a, b);
  if (rest != 0 && ((rest < 0) != (b < 0))) rest += b;
  return rest;
}

// Turns a subscript into a position from 0 to size - 1, counting negative ones from the end. With
// size 3, -1 becomes 2, while 3 is out of range and so is -4, which only reaches -1. A bool passes
// as an int, so True picks position 1.
qint64 sequence_index(const Value& key, qint64 size, const char* what) {
  if (!key.is_int())
    throw TemplateError(
        "TypeError",
        QString("%1 indices must be integers or slices, not %2").arg(what, key.type_name()));
  qint64 index = key.as_int();
  if (index < 0) index += size;
  if (index < 0 || index >= size)
    throw TemplateError("IndexError", QString("%1 index out of range").arg(what));
  return index;
}

}  // namespace

// op must not be empty, since its first character picks the function. The default branch serves
// both divisions and tells them apart by length: "//" has two characters, "/" has one.
Value ValueOperators::binary(const QString& op, const Value& left, const Value& right) {
  switch (op[0].unicode()) {
    case '+': return add(left, right);
    case '-': return subtract(left, right);
    case '*': return multiply(left, right);
    case '%': return modulo(left, right);
    default: return op.size() == 2 ? floor_divide(left, right) : divide(left, right);
  }
}

Value ValueOperators::add(const Value& left, const Value& right) {
  // Bools land here as well, so True + True is 2. The builtin reports a sum that does not fit in
  // 64 bits, where a plain signed addition would be undefined.
  if (both_ints(left, right)) {
    qint64 sum;
    if (__builtin_add_overflow(left.as_int(), right.as_int(), &sum)) throw overflow();
    return sum;
  }
  if (both_numbers(left, right)) return left.as_double() + right.as_double();
  if (left.is_string() && right.is_string()) return left.as_string() + right.as_string();
  if (left.is_tuple() && right.is_tuple()) {
    // The joined tuple starts as a copy because the operand's items are const and may be shared
    // with other values.
    Value::Tuple joined = left.as_tuple();
    joined.insert(joined.end(), right.as_tuple().begin(), right.as_tuple().end());
    return Value::tuple(std::move(joined));
  }
  // Text on the left gets Python's special wording; text on the right only falls through to the
  // general message.
  if (left.is_string())
    throw TemplateError(
        "TypeError",
        QString("can only concatenate str (not \"%1\") to str").arg(right.type_name()));
  throw unsupported("+", left, right);
}

Value ValueOperators::subtract(const Value& left, const Value& right) {
  if (both_ints(left, right)) {
    qint64 difference;
    if (__builtin_sub_overflow(left.as_int(), right.as_int(), &difference)) throw overflow();
    return difference;
  }
  if (both_numbers(left, right)) return left.as_double() - right.as_double();
  throw unsupported("-", left, right);
}

Value ValueOperators::multiply(const Value& left, const Value& right) {
  if (both_ints(left, right)) {
    qint64 product;
    if (__builtin_mul_overflow(left.as_int(), right.as_int(), &product)) throw overflow();
    return product;
  }
  if (both_numbers(left, right)) return left.as_double() * right.as_double();
  // The text may stand on either side, and a bool works as the count: "ab" * True is "ab".
  if (left.is_string() && right.is_int()) return repeated(left.as_string(), right.as_int());
  if (left.is_int() && right.is_string()) return repeated(right.as_string(), left.as_int());
  throw unsupported("*", left, right);
}

Value ValueOperators::divide(const Value& left, const Value& right) {
  if (!both_numbers(left, right)) throw unsupported("/", left, right);
  // Comparing as double catches 0, False, 0.0 and -0.0 in one test. Without it, the division would
  // give infinity or nan instead of an error.
  if (right.as_double() == 0)
    throw TemplateError("ZeroDivisionError",
                        both_ints(left, right) ? "division by zero" : "float division by zero");
  // Two ints also give a float here: 6 / 3 is 2.0.
  return left.as_double() / right.as_double();
}

Value ValueOperators::floor_divide(const Value& left, const Value& right) {
  if (!both_numbers(left, right)) throw unsupported("//", left, right);
  // This has to come before floor_div, because dividing integers by zero is undefined in C++.
  if (right.as_double() == 0)
    throw TemplateError("ZeroDivisionError", both_ints(left, right)
                                                 ? "integer division or modulo by zero"
                                                 : "float floor division by zero");
  if (both_ints(left, right)) return floor_div(left.as_int(), right.as_int());
  // The result stays a float: 7.5 // 2 is 3.75 rounded down to 3.0, and -7.5 // 2 is -4.0.
  return std::floor(left.as_double() / right.as_double());
}

Value ValueOperators::modulo(const Value& left, const Value& right) {
  // Text on the left means formatting whatever the right operand is, so this comes before the
  // number checks.
  if (left.is_string()) return PercentFormat::apply(left.as_string(), right);
  if (!both_numbers(left, right)) throw unsupported("%", left, right);
  if (right.as_double() == 0)
    throw TemplateError("ZeroDivisionError",
                        both_ints(left, right) ? "integer modulo by zero" : "float modulo");
  if (both_ints(left, right)) {
    const qint64 a = left.as_int(), b = right.as_int();
    // Built on the floored quotient, the remainder takes the sign of the divisor: 7 % -2 has the
    // quotient -4, and 7 - 8 is -1.
    return a - floor_div(a, b) * b;
  }
  return float_mod(left.as_double(), right.as_double());
}

Value ValueOperators::negate(const Value& operand) {
  if (operand.is_int()) {
    // The lowest 64-bit number has no positive counterpart, so negating it cannot be represented.
    if (operand.as_int() == std::numeric_limits<qint64>::min()) throw overflow();
    return -operand.as_int();
  }
  if (operand.is_float()) return -operand.as_double();
  throw TemplateError("TypeError",
                      QString("bad operand type for unary -: '%1'").arg(operand.type_name()));
}

Value ValueOperators::plus(const Value& operand) {
  // Going through as_int turns a bool into a plain int, so +True is 1.
  if (operand.is_int()) return operand.as_int();
  if (operand.is_float()) return operand;
  throw TemplateError("TypeError",
                      QString("bad operand type for unary +: '%1'").arg(operand.type_name()));
}

// Values of different kinds are unequal rather than an error, so a list never equals a tuple.
// Numbers are the exception and compare across kinds: 1 equals 1.0 and True.
bool ValueOperators::equal(const Value& left, const Value& right) {
  if (both_numbers(left, right)) {
    if (both_ints(left, right)) return left.as_int() == right.as_int();
    return left.as_double() == right.as_double();
  }
  if (left.is_none() || right.is_none()) return left.is_none() && right.is_none();
  if (left.is_string() && right.is_string()) return left.as_string() == right.as_string();
  if (left.is_object() && right.is_object()) return left.as_object() == right.as_object();
  if ((left.is_array() && right.is_array()) || (left.is_tuple() && right.is_tuple())) {
    // Members are compared by these same rules, at any depth, so (1, 2) equals (1.0, 2).
    const Value::Tuple a = left.items(), b = right.items();
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!equal(a[i], b[i])) return false;
    return true;
  }
  return false;
}

bool ValueOperators::contains(const Value& container, const Value& item) {
  if (container.is_string()) {
    if (!item.is_string())
      throw TemplateError("TypeError", QString("'in <string>' requires string as left operand, "
                                               "not %1")
                                           .arg(item.type_name()));
    return container.as_string().contains(item.as_string());
  }
  // Only the keys are searched. An item that is not text is just absent and raises nothing.
  if (container.is_object())
    return item.is_string() && container.as_object().contains(item.as_string());
  if (container.is_sequence()) {
    for (const Value& member : container.items())
      if (equal(member, item)) return true;
    return false;
  }
  throw TemplateError("TypeError",
                      QString("argument of type '%1' is not iterable").arg(container.type_name()));
}

// Negative, zero or positive as left is below, equal to or above right.
int ValueOperators::order(const QString& op, const Value& left, const Value& right) {
  if (both_numbers(left, right)) {
    // Ints are compared as ints because large ones can round to the same double, such as
    // 9007199254740992 and 9007199254740993.
    if (both_ints(left, right))
      return left.as_int() < right.as_int() ? -1 : left.as_int() > right.as_int();
    const double a = left.as_double(), b = right.as_double();
    if (std::isnan(a) || std::isnan(b)) return 2;  // every ordering of nan is false
    return a < b ? -1 : a > b;
  }
  if (left.is_string() && right.is_string()) return left.as_string().compare(right.as_string());
  throw TemplateError("TypeError", QString("'%1' not supported between instances of '%2' and '%3'")
                                       .arg(op, left.type_name(), right.type_name()));
}

bool ValueOperators::compare(const QString& op, const Value& left, const Value& right) {
  if (op == "==") return equal(left, right);
  if (op == "!=") return !equal(left, right);
  // The item stands on the left of "in" and the container on the right, so the arguments swap.
  if (op == "in") return contains(right, left);
  if (op == "not in") return !contains(right, left);
  const int sign = order(op, left, right);
  if (sign == 2) return false;
  if (op == "<") return sign < 0;
  if (op == "<=") return sign <= 0;
  if (op == ">") return sign > 0;
  return sign >= 0;
}

Value ValueOperators::subscript(const Value& container, const Value& key) {
  if (container.is_object()) {
    const QJsonObject& object = container.as_object();
    if (key.is_string()) {
      // Looking up by iterator tells a missing key from one whose value is null; only the missing
      // one ends in KeyError, as does a key that is not text.
      const auto found = object.constFind(key.as_string());
      if (found != object.constEnd()) return Value::from_json(found.value());
    }
    throw TemplateError("KeyError", key.repr());
  }
  if (container.is_array()) {
    const QJsonArray& array = container.as_array();
    return Value::from_json(array.at(qsizetype(sequence_index(key, array.size(), "list"))));
  }
  if (container.is_tuple()) {
    const Value::Tuple& items = container.as_tuple();
    return items[size_t(sequence_index(key, qint64(items.size()), "tuple"))];
  }
  if (container.is_string()) {
    const QString& text = container.as_string();
    return QString(text[qsizetype(sequence_index(key, text.size(), "string"))]);
  }
  throw TemplateError("TypeError",
                      QString("'%1' object is not subscriptable").arg(container.type_name()));
}

}  // namespace corvexa::templating
