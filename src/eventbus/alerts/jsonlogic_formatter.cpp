/*
 * Writes a JsonLogic rule as JSON text for the editor. format() starts at the root, and
 * format_object() and format_array() call each other while they meet "or", "and" or "some"; other
 * operands go to compact(), which recurses on one line. The level passed to an array is the indent
 * of its items, and its closing bracket sits one level to the left.
 */
#include "eventbus/alerts/jsonlogic_formatter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvexa::eventbus {
namespace {

const QString INDENT = QStringLiteral("  ");

QString quoted(const QString& text) {
  QString out = QStringLiteral("\"");
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '"': out += QLatin1String("\\\""); break;
      case '\\': out += QLatin1String("\\\\"); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      case '\t': out += QLatin1String("\\t"); break;
      case '\b': out += QLatin1String("\\b"); break;
      case '\f': out += QLatin1String("\\f"); break;
      default:
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7e)
          out += c;
        else
          out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
  }
  return out + QLatin1Char('"');
}

// Zero and false do not count as empty, so format() writes them out.
bool is_empty(const QJsonValue& value) {
  return value.isNull() || value.isUndefined() ||
         (value.isObject() && value.toObject().isEmpty()) ||
         (value.isArray() && value.toArray().isEmpty()) ||
         (value.isString() && value.toString().isEmpty());
}

}  // namespace

// The root is not tested with opens_lines(), so a root "==" with an array also gets one line per
// operand; the same operation as an operand stays compact.
QString JsonlogicFormatter::format(const QJsonValue& rule) {
  if (is_empty(rule)) return {};
  if (rule.isObject()) return format_object(rule.toObject(), 0);
  if (rule.isArray()) return format_array(rule.toArray(), 1);
  return compact(rule);
}

bool JsonlogicFormatter::opens_lines(const QJsonValue& value) {
  if (!value.isObject()) return false;
  const QJsonObject object = value.toObject();
  return object.contains(QLatin1String("or")) || object.contains(QLatin1String("and")) ||
         object.contains(QLatin1String("some"));
}

QString JsonlogicFormatter::format_object(const QJsonObject& object, int level) {
  QString out = QStringLiteral("{");
  int index = 0;
  for (auto it = object.begin(); it != object.end(); ++it, ++index) {
    out += quoted(it.key()) + QLatin1String(": ");
    const QJsonValue value = it.value();
    if (value.isArray())
      out += format_array(value.toArray(), level + 1);
    else if (opens_lines(value))
      out += format_object(value.toObject(), level + 1);
    else
      out += compact(value);
    if (index + 1 < object.size()) out += QLatin1Char(',');
    // With several members the last one ends in a line break too, so the closing brace stands on
    // its own line.
    if (object.size() > 1) out += QLatin1Char('\n');
  }
  return out + QLatin1Char('}');
}

// For {"or": [a, b]} format_object() at level 0 calls this with 1: a and b are indented by two
// spaces, the bracket by none. An "and" among them has its own operands at level 2, four spaces
// in.
QString JsonlogicFormatter::format_array(const QJsonArray& array, int level) {
  QString out = QStringLiteral("[\n");
  for (qsizetype i = 0; i < array.size(); ++i) {
    const QJsonValue item = array.at(i);
    out += INDENT.repeated(level);
    out += opens_lines(item) ? format_object(item.toObject(), level) : compact(item);
    if (i + 1 < array.size()) out += QLatin1Char(',');
    out += QLatin1Char('\n');
  }
  return out + INDENT.repeated(qMax(0, level - 1)) + QLatin1Char(']');
}

QString JsonlogicFormatter::compact(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Object: {
      const QJsonObject object = value.toObject();
      QStringList members;
      for (auto it = object.begin(); it != object.end(); ++it)
        members << quoted(it.key()) + QLatin1String(": ") + compact(it.value());
      return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    case QJsonValue::Array: {
      QStringList items;
      for (const QJsonValue& item : value.toArray()) items << compact(item);
      return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case QJsonValue::String: return quoted(value.toString());
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      // Qt writes numbers the shortest way that reads back the same.
      const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
      // A JSON document needs an array or object as its root, hence the wrapping; [0.5] loses its
      // brackets here and gives 0.5.
      return QString::fromLatin1(text.mid(1, text.size() - 2));
    }
    default: return QStringLiteral("null");
  }
}

}  // namespace corvexa::eventbus
