/*
 * Turns JSON values into truth, numbers and texts, and builds the comparison operators on those
 * conversions. The conversions call each other: an array becomes a number by way of its text, and
 * an array's text is joined from the texts of its items. Loose equality first settles any pair
 * with a string by text and hands the rest to a recursive algorithm that converts one step at a
 * time until both sides have one type or are a number and a text. Ordering reduces arrays and
 * objects to text before it chooses between text and number comparison. Nothing here keeps state
 * between calls.
 */
#include "jsonlogic/json_logic_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace corvexa::jsonlogic {
namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE = std::numeric_limits<double>::infinity();

bool is_nothing(const QJsonValue& value) { return value.isNull() || value.isUndefined(); }

bool is_composite(const QJsonValue& value) { return value.isArray() || value.isObject(); }

// Arrays and objects meet numbers and texts through their text form, as in
// JavaScript's ToPrimitive.
QJsonValue to_primitive(const QJsonValue& value) {
  return is_composite(value) ? QJsonValue(to_text(value)) : value;
}

// Letters count from 10 in either case, so "f" is 15 and passes in base 16 while "g" is 16 and
// fails. Any other character is given the base itself as its digit, which fails the test below.
bool all_digits(std::string_view text, int base) {
  if (text.empty()) return false;
  for (char c : text) {
    const int digit =
        std::isdigit(static_cast<unsigned char>(c))
            ? c - '0'
            : (std::isalpha(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10 : base);
    if (digit >= base) return false;
  }
  return true;
}

// Expects digits that all_digits has accepted for the same base. The sum is a double, so a very
// long literal loses precision instead of overflowing: "1F" in base 16 gives 1 * 16 + 15 = 31.
double integer_in_base(std::string_view digits, int base) {
  double result = 0;
  for (char c : digits) {
    const int digit =
        std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    result = result * base + digit;
  }
  return result;
}

// A decimal literal as JavaScript reads it: [+-] digits [. digits] [e [+-] digits],
// with digits on at least one side of the point.
bool is_decimal_literal(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // "5." and ".5" pass with one digit each; "." alone stops here.
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over makes the text no number, so "12abc" is refused although from_chars alone
  // would read 12 from it. This check also keeps out the "inf" and "nan" spellings that from_chars
  // takes.
  return i == text.size();
}

// Expects text that is_decimal_literal has accepted. from_chars takes a leading minus but no plus,
// hence the plus is cut off first.
double decimal_value(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    return text.front() == '-' ? -INFINITE : INFINITE;
  }
  return value;
}

double text_to_number(const QString& text) {
  const QByteArray trimmed = text.trimmed().toUtf8();
  const std::string_view view(trimmed.constData(), size_t(trimmed.size()));
  // Blank text counts as 0, not as NaN; is_decimal_literal would refuse it.
  if (view.empty()) return 0;
  if (view == "Infinity" || view == "+Infinity") return INFINITE;
  if (view == "-Infinity") return -INFINITE;
  // A prefix needs at least one digit after it, so "0x" alone falls through to the decimal check
  // and becomes NaN. A signed "-0x10" does not start with "0" and ends the same way, while "012"
  // has no known prefix and reads as decimal 12.
  if (view.size() > 2 && view[0] == '0') {
    const char prefix = char(std::tolower(view[1]));
    const int base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 0;
    if (base)
      return all_digits(view.substr(2), base) ? integer_in_base(view.substr(2), base)
                                              : NOT_A_NUMBER;
  }
  return is_decimal_literal(view) ? decimal_value(view) : NOT_A_NUMBER;
}

// Null items leave their place empty, so [1, null, 2] gives "1,,2". Nested arrays go through
// to_text and back here, which flattens them: [[1, 2], 3] gives "1,2,3".
QString array_text(const QJsonArray& array) {
  QString text;
  for (qsizetype i = 0; i < array.size(); ++i) {
    if (i) text += QLatin1Char(',');
    const QJsonValue item = array.at(i);
    if (!is_nothing(item)) text += to_text(item);
  }
  return text;
}

// Equality once neither side is a string given by the rule: JavaScript's
// algorithm, where texts can still appear from arrays turned into text.
bool javascript_equals(const QJsonValue& left, const QJsonValue& right) {
  // Null and undefined equal each other and nothing else. This must come before the number
  // conversions, where null would become 0 and equal 0.
  if (is_nothing(left) || is_nothing(right)) return is_nothing(left) && is_nothing(right);
  if (left.type() == right.type()) return strict_equals(left, right);
  // A boolean becomes a number and the comparison starts again: true against [1] goes to 1 against
  // [1], then 1 against "1", and ends as equal.
  if (left.isBool()) return javascript_equals(QJsonValue(left.toBool() ? 1 : 0), right);
  if (right.isBool()) return javascript_equals(left, QJsonValue(right.toBool() ? 1 : 0));
  // Just one side is an array or object here. After the conversion neither is, so this step cannot
  // repeat.
  if (is_composite(left) != is_composite(right)) {
    return javascript_equals(to_primitive(left), to_primitive(right));
  }
  if (is_composite(left)) return false;        // an array against an object
  return to_number(left) == to_number(right);  // a number against a text
}

}  // namespace

bool jsonlogic_truthy(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: {
      const double number = value.toDouble();
      // NaN differs from 0 as well, so it needs its own test to be falsy.
      return number != 0 && !std::isnan(number);
    }
    case QJsonValue::String: return !value.toString().isEmpty();
    case QJsonValue::Array: return !value.toArray().isEmpty();
    case QJsonValue::Object: return true;
    case QJsonValue::Null:
    case QJsonValue::Undefined: return false;
  }
  return false;
}

double to_number(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Bool: return value.toBool() ? 1 : 0;
    case QJsonValue::Double: return value.toDouble();
    case QJsonValue::String: return text_to_number(value.toString());
    // The text decides: [] gives "" and so 0, [5] gives 5, and [1, 2] gives "1,2", which is NaN.
    case QJsonValue::Array: return text_to_number(array_text(value.toArray()));
    case QJsonValue::Null: return 0;
    case QJsonValue::Object:
    case QJsonValue::Undefined: return NOT_A_NUMBER;
  }
  return NOT_A_NUMBER;
}

QString to_text(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return number_text(value.toDouble());
    case QJsonValue::String: return value.toString();
    case QJsonValue::Array: return array_text(value.toArray());
    case QJsonValue::Object: return QStringLiteral("[object Object]");
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Undefined: return QStringLiteral("undefined");
  }
  return QString();
}

QString number_text(double number) {
  if (std::isnan(number)) return QStringLiteral("NaN");
  if (std::isinf(number))
    return number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  // Catches -0 too, which would otherwise keep its sign.
  if (number == 0) return QStringLiteral("0");
  // The shortest round-trip digits, laid out again the way JavaScript does:
  // plain digits from 1e-7 up to 1e21, an exponent outside that range.
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  const std::string_view scientific(buffer, size_t(result.ptr - buffer));
  const size_t e = scientific.find('e');
  const bool negative = scientific.front() == '-';
  QByteArray digits;
  // Leaves only the significant digits, without sign and point: 1234.5 is written as "1.2345e+03"
  // and gives "12345".
  for (char c : scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  // The parse starts behind a "+", which from_chars does not accept, but at a "-", which it needs
  // for the sign.
  std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1),
                  scientific.data() + scientific.size(), exponent);
  const int k = int(digits.size());
  const int n = exponent + 1;  // digits before the decimal point
  QByteArray text = negative ? "-" : "";
  // All digits lie before the point, and zeros fill up the rest: 1200 has the digits "12" and n =
  // 4, so two zeros follow. 1e20 has n = 21 and is still written out; 1e21 is not.
  if (k <= n && n <= 21) {
    text += digits + QByteArray(n - k, '0');
  } else if (0 < n && n <= 21) {
    // The point falls inside the digits: "12345" with n = 4 gives "1234.5".
    text += digits.left(n) + '.' + digits.mid(n);
  } else if (-6 < n && n <= 0) {
    // 0.0012 has the digits "12" and n = -2, so two zeros follow the point. 1e-6 has n = -5 and
    // still lands here, while 1e-7 has n = -6 and takes the exponent form.
    text += "0." + QByteArray(-n, '0') + digits;
  } else {
    text += digits.left(1);
    if (k > 1) text += '.' + digits.mid(1);
    text += (exponent < 0 ? "e-" : "e+") + QByteArray::number(std::abs(exponent));
  }
  return QString::fromLatin1(text);
}

bool loose_equals(const QJsonValue& left, const QJsonValue& right) {
  if (left.isString() && right.isString()) return left.toString() == right.toString();
  // The other side is turned into text whatever its type, so 5 equals "5", [1, 2] equals "1,2" and
  // null equals "null".
  if (left.isString() || right.isString()) return to_text(left) == to_text(right);
  return javascript_equals(left, right);
}

bool strict_equals(const QJsonValue& left, const QJsonValue& right) {
  if (left.type() != right.type()) return false;
  // Compared as doubles, so NaN differs from itself and 0 equals -0.
  if (left.isDouble()) return left.toDouble() == right.toDouble();
  return left == right;
}

bool less_than(const QJsonValue& left, const QJsonValue& right) {
  const QJsonValue a = to_primitive(left);
  const QJsonValue b = to_primitive(right);
  // Texts compare by UTF-16 code units, so "10" is less than "9", while the number 10 against "9"
  // compares as numbers and is not.
  if (a.isString() && b.isString()) return a.toString() < b.toString();
  return to_number(a) < to_number(b);
}

bool less_or_equal(const QJsonValue& left, const QJsonValue& right) {
  const QJsonValue a = to_primitive(left);
  const QJsonValue b = to_primitive(right);
  if (a.isString() && b.isString()) return !(b.toString() < a.toString());
  // Not written as the negation of "greater", unlike the text case: with NaN on either side every
  // numeric comparison must be false, and a negation would make it true.
  return to_number(a) <= to_number(b);
}

}  // namespace corvexa::jsonlogic
