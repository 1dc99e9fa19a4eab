#include "core/json_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace corvexa {
namespace {

void append_string(QByteArray& out, const QString& text) {
  out.append('"');
  for (const QChar ch : text) {
    const char16_t code = ch.unicode();
    switch (code) {
      case u'"': out.append("\\\""); break;
      case u'\\': out.append("\\\\"); break;
      case u'\n': out.append("\\n"); break;
      case u'\r': out.append("\\r"); break;
      case u'\t': out.append("\\t"); break;
      case u'\b': out.append("\\b"); break;
      case u'\f': out.append("\\f"); break;
      default:
        if (code < 0x20 || code > 0x7e) {
          // UTF-16 code units, so characters beyond the BMP become surrogate pairs.
          out.append(QStringLiteral("\\u%1").arg(int(code), 4, 16, QChar('0')).toLatin1());
        } else {
          out.append(char(code));
        }
    }
  }
  out.append('"');
}

void append_number(QByteArray& out, double number) {
  // Whole numbers that a double holds exactly are written without a fraction,
  // so ids, ports and sizes read back as integers.
  if (std::isfinite(number) && std::floor(number) == number &&
      std::fabs(number) < 9007199254740992.0) {
    out.append(QByteArray::number(qint64(number)));
  } else if (std::isfinite(number)) {
    out.append(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
  } else {
    out.append("null");  // JSON has no NaN or infinity
  }
}

void append_value(QByteArray& out, const QJsonValue& value);

void append_array(QByteArray& out, const QJsonArray& array) {
  out.append('[');
  bool first = true;
  for (const QJsonValue& item : array) {
    if (!first) out.append(", ");
    first = false;
    append_value(out, item);
  }
  out.append(']');
}

void append_object(QByteArray& out, const QJsonObject& object) {
  out.append('{');
  bool first = true;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!first) out.append(", ");
    first = false;
    append_string(out, it.key());
    out.append(": ");
    append_value(out, it.value());
  }
  out.append('}');
}

void append_value(QByteArray& out, const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out.append("null"); break;
    case QJsonValue::Bool: out.append(value.toBool() ? "true" : "false"); break;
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
  QByteArray out;
  append_value(out, value);
  return out;
}

bool parse_json(const QByteArray& text, QJsonValue& out, QString& error) {
  // QJsonDocument only takes objects and arrays at the top, which is all our
  // files hold; wrapping keeps scalars readable too.
  QJsonParseError parse_error;
  const QByteArray wrapped = "[" + text + "\n]";
  const QJsonDocument document = QJsonDocument::fromJson(wrapped, &parse_error);
  if (parse_error.error != QJsonParseError::NoError) {
    const int offset = qMax(0, parse_error.offset - 1);
    error =
        QStringLiteral("%1 at %2").arg(parse_error.errorString(), describe_position(text, offset));
    return false;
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
