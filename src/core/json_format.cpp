#include "core/json_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <string>

namespace corvexa {
namespace {

// Output is built in a std::string: appending one character at a time to a
// QByteArray checks for sharing on every call, which made writing a large
// registry twice as slow.
using Buffer = std::string;

constexpr char HEX_DIGITS[] = "0123456789abcdef";

void append_escaped(Buffer& out, char16_t code) {
  switch (code) {
    case u'"': out += "\\\""; return;
    case u'\\': out += "\\\\"; return;
    case u'\n': out += "\\n"; return;
    case u'\r': out += "\\r"; return;
    case u'\t': out += "\\t"; return;
    case u'\b': out += "\\b"; return;
    case u'\f': out += "\\f"; return;
    default:
      // UTF-16 code units, so characters beyond the BMP become surrogate pairs.
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += HEX_DIGITS[(code >> shift) & 0xF];
  }
}

void append_string(Buffer& out, QStringView text) {
  out += '"';
  for (const QChar ch : text) {
    const char16_t code = ch.unicode();
    if (code >= 0x20 && code < 0x7f && code != u'"' && code != u'\\') {
      out += char(code);
    } else {
      append_escaped(out, code);
    }
  }
  out += '"';
}

void append_number(Buffer& out, double number) {
  // Whole numbers that a double holds exactly are written without a fraction,
  // so ids, ports and sizes read back as integers.
  if (std::isfinite(number) && std::floor(number) == number &&
      std::fabs(number) < 9007199254740992.0) {
    out += std::to_string(qint64(number));
  } else if (std::isfinite(number)) {
    out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest).toStdString();
  } else {
    out += "null";  // JSON has no NaN or infinity
  }
}

void append_value(Buffer& out, const QJsonValue& value);

void append_array(Buffer& out, const QJsonArray& array) {
  out += '[';
  bool first = true;
  for (const QJsonValue& item : array) {
    if (!first) out += ", ";
    first = false;
    append_value(out, item);
  }
  out += ']';
}

void append_object(Buffer& out, const QJsonObject& object) {
  out += '{';
  bool first = true;
  for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
    if (!first) out += ", ";
    first = false;
    append_string(out, it.key());
    out += ": ";
    append_value(out, it.value());
  }
  out += '}';
}

void append_value(Buffer& out, const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out += "null"; break;
    case QJsonValue::Bool: out += value.toBool() ? "true" : "false"; break;
    case QJsonValue::Double: append_number(out, value.toDouble()); break;
    case QJsonValue::String: append_string(out, value.toString()); break;
    case QJsonValue::Array: append_array(out, value.toArray()); break;
    case QJsonValue::Object: append_object(out, value.toObject()); break;
  }
}

// Qt reports a byte offset; people look for a line and a column.
QString describe_position(const QByteArray& text, int offset) {
  int line = 1;
  int column = 1;
  for (int i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

}  // namespace

QByteArray to_settings_json(const QJsonValue& value) {
  Buffer out;
  append_value(out, value);
  return QByteArray(out.data(), qsizetype(out.size()));
}

bool parse_json(const QByteArray& text, QJsonValue& out, QString& error) {
  QJsonParseError parse_error;
  // Our files hold an object or an array, which QJsonDocument takes as they
  // are; anything else is wrapped so that a scalar document is read too.
  const QByteArray trimmed = text.trimmed();
  const bool container = trimmed.startsWith('{') || trimmed.startsWith('[');
  const QJsonDocument document =
      QJsonDocument::fromJson(container ? text : "[" + text + "\n]", &parse_error);
  if (parse_error.error != QJsonParseError::NoError) {
    const int offset = qMax(0, parse_error.offset - (container ? 0 : 1));
    error =
        QStringLiteral("%1 at %2").arg(parse_error.errorString(), describe_position(text, offset));
    return false;
  }
  if (container) {
    out = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    return true;
  }
  const QJsonArray array = document.array();
  if (array.size() != 1) {
    error = array.isEmpty() ? QStringLiteral("the file holds no JSON value")
                            : QStringLiteral("more than one JSON value at the top");
    return false;
  }
  out = array.first();
  return true;
}

}  // namespace corvexa
