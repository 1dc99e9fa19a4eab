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
  const std::string scientific(buffer, end);  // "-7.15e+01"
  const auto e_at = scientific.find('e');
  const int exponent = std::stoi(scientific.substr(e_at + 1));
  std::string digits;
  for (char c : scientific.substr(0, e_at))
    if (c >= '0' && c <= '9') digits += c;
  const std::string sign = number < 0 ? "-" : "";
  if (exponent < -4 || exponent >= 16) {
    std::string mantissa = digits.substr(0, 1);
    if (digits.size() > 1) mantissa += "." + digits.substr(1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return QString::fromStdString(sign + mantissa + tail);
  }
  std::string text;
  if (exponent < 0) {
    text = "0." + std::string(size_t(-exponent - 1), '0') + digits;
  } else if (size_t(exponent) + 1 >= digits.size()) {
    text = digits + std::string(size_t(exponent) + 1 - digits.size(), '0') + ".0";
  } else {
    text = digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
  }
  return QString::fromStdString(sign + text);
}

QString string_repr(const QString& text) {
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
      if (std::trunc(number) == number && std::fabs(number) < 9.2e18) return qint64(number);
      return number;
    }
    case QJsonValue::String: return json.toString();
    case QJsonValue::Array: return json.toArray();
    case QJsonValue::Object: return json.toObject();
    default: return {};
  }
}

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
  if (is_float()) return as_double() != 0.0;
  if (is_string()) return !as_string().isEmpty();
  if (is_object()) return !as_object().isEmpty();
  if (is_array()) return !as_array().isEmpty();
  return !as_tuple().empty();
}

QString Value::type_name() const {
  if (is_none()) return "NoneType";
  if (is_bool()) return "bool";
  if (is_int()) return "int";
  if (is_float()) return "float";
  if (is_string()) return "str";
  if (is_object()) return "dict";
  if (is_array()) return "list";
  return "tuple";
}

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
    return "(" + joined_reprs(members) + (members.size() == 1 ? ",)" : ")");
  }
  QStringList parts;
  const QJsonObject& object = as_object();
  for (auto it = object.begin(); it != object.end(); ++it)
    parts << string_repr(it.key()) + ": " + from_json(it.value()).repr();
  return "{" + parts.join(", ") + "}";
}

}  // namespace corvexa::templating
