/*
 * Converts JSON into the values expressions work on and writes them as Python would. from_json()
 * picks the held type, the accessors read it back, and str() and repr() produce the text, with
 * repr() calling itself for the members of lists, tuples and dicts. Arrays and objects stay in
 * their JSON form, and their members become Values only when items() or repr() needs them.
 */
#include "templating/value.h"

#include <charconv>
#include <cmath>

namespace corvexa::templating {
namespace {

// Python's repr of a float: the shortest text that reads back to the same
// number, in positional form for exponents -4 to 15, else as 1e+20.
QString float_text(double number) {
  if (std::isnan(number)) return "nan";
  if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific).ptr;
  // Without a precision, to_chars writes the shortest digits that read back to the same double, so
  // only their layout is left to do here.
  const QLatin1StringView scientific(buffer, end);  // "-7.15e+01"
  const qsizetype e_at = scientific.indexOf('e');
  const int exponent = scientific.mid(e_at + 1).toInt();
  QString digits;
  for (QChar c : scientific.left(e_at))
    if (c.isDigit()) digits += c;
  // signbit rather than a comparison with 0 keeps the sign of negative zero, which prints as
  // "-0.0".
  QString text = std::signbit(number) ? "-" : "";
  if (exponent < -4 || exponent >= 16) {
    text += digits.left(1);
    if (digits.size() > 1) text += '.' + digits.mid(1);
    return text + QString("e%1%2")
                      .arg(exponent < 0 ? '-' : '+')
                      .arg(std::abs(exponent), 2, 10, QChar('0'));
  }
  // The three positional layouts: 0.001 has digits "1" and exponent -3, giving "0." + "00" + "1";
  // 1200 has "12" and 3, giving "12" + "00" + ".0"; 71.5 has "715" and 1, giving "71" + "." + "5".
  if (exponent < 0) return text + "0." + QString(-exponent - 1, '0') + digits;
  if (exponent + 1 >= digits.size())
    return text + digits + QString(exponent + 1 - digits.size(), '0') + ".0";
  return text + digits.left(exponent + 1) + '.' + digits.mid(exponent + 1);
}

QString string_repr(const QString& text) {
  // Double quotes are used only when the text holds a single quote and no double one: it's becomes
  // "it's". With both kinds present, single quotes enclose the text and the inner ones are
  // escaped.
  const QChar quote = text.contains('\'') && !text.contains('"') ? '"' : '\'';
  QString out = quote;
  for (QChar c : text) {
    if (c == quote || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
      out += QString("\\x%1").arg(c.unicode(), 2, 16, QChar('0'));
    } else {
      out += c;
    }
  }
  return out + quote;
}

QString joined_reprs(const Value::Tuple& items) {
  QStringList parts;
  for (const Value& item : items) parts << item.repr();
  return parts.join(", ");
}

}  // namespace

Value Value::tuple(Tuple items) {
  Value value;
  value.data_ = std::make_shared<const Tuple>(std::move(items));
  return value;
}

Value Value::from_json(const QJsonValue& json) {
  switch (json.type()) {
    case QJsonValue::Bool: return json.toBool();
    case QJsonValue::Double: {
      const double number = json.toDouble();
      // A JSON number does not tell int from float, so a whole number becomes an int and 3.0
      // prints as "3". The limit lies just under 2^63, about 9.22e18, to keep the cast within
      // qint64.
      if (std::trunc(number) == number && std::fabs(number) < 9.2e18) return qint64(number);
      return number;
    }
    case QJsonValue::String: return json.toString();
    case QJsonValue::Array: return json.toArray();
    case QJsonValue::Object: return json.toObject();
    // Null and undefined both become None.
    default: return {};
  }
}

// A bool reads as 0 or 1, so it can serve as a number, and as_double() gets the same through this
// method.
qint64 Value::as_int() const {
  return is_bool() ? qint64(std::get<bool>(data_)) : std::get<qint64>(data_);
}

double Value::as_double() const { return is_float() ? std::get<double>(data_) : double(as_int()); }

Value::Tuple Value::items() const {
  if (is_tuple()) return as_tuple();
  Tuple out;
  for (const QJsonValue& item : as_array()) out.push_back(from_json(item));
  return out;
}

bool Value::truthy() const {
  if (is_none()) return false;
  if (is_int()) return as_int() != 0;
  // NaN differs from 0.0 and therefore counts as true, as in Python.
  if (is_float()) return as_double() != 0.0;
  if (is_string()) return !as_string().isEmpty();
  if (is_object()) return !as_object().isEmpty();
  if (is_array()) return !as_array().isEmpty();
  return !as_tuple().empty();
}

QString Value::type_name() const {
  if (is_none()) return "NoneType";
  // Tested ahead of int so that True is named "bool" even where is_int() accepts a bool as well.
  if (is_bool()) return "bool";
  if (is_int()) return "int";
  if (is_float()) return "float";
  if (is_string()) return "str";
  if (is_object()) return "dict";
  if (is_array()) return "list";
  return "tuple";
}

// Only a string at the top level loses its quotes; inside a container it goes through repr(), so a
// list holding a prints as "['a']".
QString Value::str() const { return is_string() ? as_string() : repr(); }

QString Value::repr() const {
  if (is_none()) return "None";
  if (is_bool()) return std::get<bool>(data_) ? "True" : "False";
  if (is_int()) return QString::number(as_int());
  if (is_float()) return float_text(as_double());
  if (is_string()) return string_repr(as_string());
  if (is_array()) return "[" + joined_reprs(items()) + "]";
  if (is_tuple()) {
    const Tuple& members = as_tuple();
    // A tuple of one needs the trailing comma, "(1,)", to differ from a bracketed value.
    return "(" + joined_reprs(members) + (members.size() == 1 ? ",)" : ")");
  }
  QStringList parts;
  const QJsonObject& object = as_object();
  // QJsonObject iterates in key order, so the dict text is sorted by key and not in the order of
  // the JSON source.
  for (auto it = object.begin(); it != object.end(); ++it)
    parts << string_repr(it.key()) + ": " + from_json(it.value()).repr();
  return "{" + parts.join(", ") + "}";
}

}  // namespace corvexa::templating
