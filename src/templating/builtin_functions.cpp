/*
 * Implements the functions a template can call, imitating Python's conversions, rounding and error
 * texts on 64-bit integers and doubles. An evaluated call enters through call(), which picks the
 * function by name; that function checks its argument count, then the argument types, and returns
 * a new Value. The helpers at the top do the parsing and rounding, where C++ and Python differ
 * most. Failures leave as TemplateError carrying the name of the Python exception. No state is
 * kept between calls.
 */
#include "templating/builtin_functions.h"

#include <cmath>

#include "templating/template_error.h"
#include "templating/value_operators.h"

namespace corvexa::templating {
namespace {

const char* const NAMES[] = {"str", "int", "float", "round", "len", "abs", "min", "max"};

// Both bounds are inclusive. The message names one number when they agree and a range otherwise:
// len with two arguments gives "len() takes 1 argument(s) (2 given)", round with none gives "1 to
// 2".
void expect_count(const QString& name, const Value::Tuple& arguments, size_t low, size_t high) {
  if (arguments.size() >= low && arguments.size() <= high) return;
  throw TemplateError("TypeError", QString("%1() takes %2 argument(s) (%3 given)")
                                       .arg(name)
                                       .arg(low == high ? QString::number(low)
                                                        : QString("%1 to %2").arg(low).arg(high))
                                       .arg(arguments.size()));
}

qint64 float_to_int(double real) {
  if (std::isnan(real)) throw TemplateError("ValueError", "cannot convert float NaN to integer");
  // The limit is 2 to the power 63. The test has to precede the cast, because casting a double
  // outside the qint64 range is undefined in C++. Within range the cast cuts toward zero, so -2.7
  // becomes -2.
  if (std::isinf(real) || std::fabs(real) >= 9.2233720368547758e18)
    throw TemplateError("OverflowError",
                        "cannot convert float infinity or out-of-range float to integer");
  return qint64(real);
}

qint64 int_from_text(const QString& text) {
  bool ok = false;
  const QString trimmed = text.trimmed();
  // Underscores are removed before parsing, so their placement is checked on the trimmed text
  // afterwards: "1_000" gives 1000, while "_1", "1_" and "1__0" are refused. Text too large for a
  // qint64 also clears ok and ends in the same ValueError.
  const qint64 number = QString(trimmed).remove('_').toLongLong(&ok, 10);
  if (!ok || trimmed.startsWith('_') || trimmed.endsWith('_') || trimmed.contains("__"))
    throw TemplateError("ValueError",
                        "invalid literal for int() with base 10: " + Value(text).repr());
  return number;
}

double float_from_text(const QString& text) {
  const QString trimmed = text.trimmed().toLower();
  const bool negative = trimmed.startsWith('-');
  // The bool serves as an offset of 0 or 1, cutting off one leading sign so that "-inf" and
  // "+Infinity" match the words below.
  const QString unsigned_text = trimmed.mid(trimmed.startsWith('-') || trimmed.startsWith('+'));
  if (unsigned_text == "inf" || unsigned_text == "infinity") return negative ? -INFINITY : INFINITY;
  if (unsigned_text == "nan") return NAN;
  bool ok = false;
  const double number = trimmed.toDouble(&ok);
  if (!ok)
    throw TemplateError("ValueError", "could not convert string to float: " + Value(text).repr());
  return number;
}

// Python rounds the exact binary value half to even; the C library's
// fixed-point printing does the same, so round through it.
double round_float(double number, qint64 digits) {
  if (!std::isfinite(number) || digits > 300) return number;
  // Negative digits round to tens, hundreds and so on: 1250.0 with -2 is divided by 100 to 12.5,
  // goes to the even 12 and comes back as 1200.0.
  if (digits < 0) {
    const double scale = std::pow(10.0, double(-digits));
    return std::nearbyint(number / scale) * scale;
  }
  char buffer[512];
  // Printing sees the stored binary value, not the decimal one typed: 2.675 is stored slightly
  // below that, so two digits give 2.67 and not 2.68.
  std::snprintf(buffer, sizeof buffer, "%.*f", int(digits), number);
  return std::strtod(buffer, nullptr);
}

qint64 round_int(qint64 number, qint64 digits) {
  if (digits >= 0) return number;
  // 10 to the power 18 is the largest power of ten a qint64 holds, so the loop below cannot
  // overflow scale.
  if (digits < -18) return 0;
  qint64 scale = 1;
  for (qint64 i = 0; i < -digits; ++i) scale *= 10;
  // C++ gives a negative remainder for a negative number; adding scale and reducing again brings
  // it into 0 to scale - 1, so down is the multiple at or below number.
  const qint64 rest = ((number % scale) + scale) % scale;
  qint64 down = number - rest;
  // A tie goes to the even multiple. For 25 and -1 digits, down is 20 and 2 is even, so 20 stays;
  // for -25, down is -30 and -3 is odd, so the result is -20.
  if (rest * 2 > scale || (rest * 2 == scale && (down / scale) % 2 != 0)) down += scale;
  return down;
}

}  // namespace

bool BuiltinFunctions::exists(const QString& name) {
  for (const char* known : NAMES)
    if (name == QLatin1StringView(known)) return true;
  return false;
}

Value BuiltinFunctions::call(const QString& name, const Value::Tuple& arguments) {
  if (name == "str") return to_str(arguments);
  if (name == "int") return to_int(arguments);
  if (name == "float") return to_float(arguments);
  if (name == "round") return round(arguments);
  if (name == "len") return len(arguments);
  if (name == "abs") return abs(arguments);
  // Whatever matches no name above lands here and counts as max unless it is "min", so the name
  // must have passed exists(). A new function needs an entry in NAMES and a branch here.
  return extreme(name, arguments);
}

Value BuiltinFunctions::to_str(const Value::Tuple& arguments) {
  expect_count("str", arguments, 0, 1);
  return arguments.empty() ? QString() : arguments[0].str();
}

Value BuiltinFunctions::to_int(const Value::Tuple& arguments) {
  expect_count("int", arguments, 0, 1);
  if (arguments.empty()) return 0;
  const Value& value = arguments[0];
  if (value.is_int()) return value.as_int();
  if (value.is_float()) return float_to_int(value.as_double());
  if (value.is_string()) return int_from_text(value.as_string());
  throw TemplateError("TypeError", QString("int() argument must be a string, a bytes-like object "
                                           "or a real number, not '%1'")
                                       .arg(value.type_name()));
}

Value BuiltinFunctions::to_float(const Value::Tuple& arguments) {
  expect_count("float", arguments, 0, 1);
  if (arguments.empty()) return 0.0;
  const Value& value = arguments[0];
  if (value.is_number()) return value.as_double();
  if (value.is_string()) return float_from_text(value.as_string());
  throw TemplateError("TypeError", QString("float() argument must be a string or a real number, "
                                           "not '%1'")
                                       .arg(value.type_name()));
}

Value BuiltinFunctions::round(const Value::Tuple& arguments) {
  expect_count("round", arguments, 1, 2);
  const Value& number = arguments[0];
  if (!number.is_number())
    throw TemplateError("TypeError",
                        QString("type %1 doesn't define __round__ method").arg(number.type_name()));
  // An explicit None counts as no digits given, as in Python.
  const bool has_digits = arguments.size() == 2 && !arguments[1].is_none();
  if (has_digits && !arguments[1].is_int())
    throw TemplateError(
        "TypeError",
        QString("'%1' object cannot be interpreted as an integer").arg(arguments[1].type_name()));
  const qint64 digits = has_digits ? arguments[1].as_int() : 0;
  if (number.is_int()) return round_int(number.as_int(), digits);
  // Without digits the result is an integer: 2.5 gives 2 and 3.5 gives 4, and NaN or infinity
  // raises in float_to_int. With digits given a float stays a float, so round(2.5, 0) is 2.0.
  if (!has_digits) return float_to_int(std::nearbyint(number.as_double()));
  return round_float(number.as_double(), digits);
}

Value BuiltinFunctions::len(const Value::Tuple& arguments) {
  expect_count("len", arguments, 1, 1);
  const Value& value = arguments[0];
  if (value.is_string()) return qint64(value.as_string().size());
  if (value.is_array()) return qint64(value.as_array().size());
  if (value.is_object()) return qint64(value.as_object().size());
  if (value.is_tuple()) return qint64(value.as_tuple().size());
  throw TemplateError("TypeError",
                      QString("object of type '%1' has no len()").arg(value.type_name()));
}

Value BuiltinFunctions::abs(const Value::Tuple& arguments) {
  expect_count("abs", arguments, 1, 1);
  const Value& value = arguments[0];
  if (value.is_float()) return std::fabs(value.as_double());
  // Negative integers use the same negation as the unary minus of expressions, so both treat the
  // lowest qint64 alike.
  if (value.is_int())
    return value.as_int() < 0 ? ValueOperators::negate(value) : Value(value.as_int());
  throw TemplateError("TypeError",
                      QString("bad operand type for abs(): '%1'").arg(value.type_name()));
}

// min(a, b, ...) or min(sequence); the first of equal extremes wins.
Value BuiltinFunctions::extreme(const QString& name, const Value::Tuple& arguments) {
  if (arguments.empty())
    throw TemplateError("TypeError", QString("%1 expected at least 1 argument, got 0").arg(name));
  // A lone sequence is opened up, but several sequences are compared as whole values: min([3, 1])
  // looks at 3 and 1, min([3], [1]) at the two lists.
  const Value::Tuple candidates =
      arguments.size() == 1 && arguments[0].is_sequence() ? arguments[0].items() : arguments;
  if (arguments.size() == 1 && !arguments[0].is_sequence())
    throw TemplateError("TypeError",
                        QString("'%1' object is not iterable").arg(arguments[0].type_name()));
  if (candidates.empty())
    throw TemplateError("ValueError", QString("%1() arg is an empty sequence").arg(name));
  const QString better = name == "min" ? "<" : ">";
  Value best = candidates[0];
  // The comparison is strict with the newcomer on the left, so an equal value does not replace
  // best: max(2, 2.0) stays 2.
  for (size_t i = 1; i < candidates.size(); ++i)
    if (ValueOperators::compare(better, candidates[i], best)) best = candidates[i];
  return best;
}

}  // namespace corvexa::templating
