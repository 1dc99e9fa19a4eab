/*
 * Splits a dotted path into steps once and then walks JSON values along them. Each step holds its
 * key in the forms the lookups need: as text, as an array index and as Latin-1. The kind of the
 * value reached so far decides which form is used, so one parsed path fits differently shaped
 * data. A step that leads nowhere gives undefined, which ends the walk.
 */
#include "jsonlogic/json_logic_var_path.h"

#include <QJsonArray>
#include <QJsonObject>

#include "jsonlogic/json_logic_values.h"

namespace corvexa::jsonlogic {
namespace {

// Only canonical indices ("0", "12", not "01" or "+1") reach array items,
// as for JavaScript's property keys.
qsizetype array_index(const QString& key) {
  // The limit of 15 digits keeps the sum below far from overflowing a 64-bit index. A single "0"
  // passes, since only longer keys are refused for a leading zero.
  if (key.isEmpty() || key.size() > 15 || (key.size() > 1 && key.front() == QLatin1Char('0'))) {
    return -1;
  }
  qsizetype index = 0;
  for (QChar c : key) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    index = index * 10 + (c.unicode() - '0');
  }
  return index;
}

QByteArray latin1(const QString& key) {
  // toLatin1 cannot represent characters above 0xff, and a damaged key could match the wrong
  // member, so such a key yields the empty array that member() recognises.
  for (QChar c : key) {
    if (c.unicode() > 0xff) return QByteArray();
  }
  return key.toLatin1();
}

}  // namespace

VarPath VarPath::parse(const QJsonValue& path) {
  VarPath parsed;
  if (path.isNull() || path.isUndefined()) return parsed;
  const QString text = to_text(path);
  if (text.isEmpty()) return parsed;
  // Empty parts are kept: "a..b" becomes the steps "a", "" and "b", and the middle one looks up a
  // member whose name is empty.
  for (const QString& key : text.split(QLatin1Char('.'))) {
    parsed.steps_.push_back(Step{key, array_index(key), latin1(key)});
  }
  return parsed;
}

// A member is found through the object's own storage, without copying the
// object's other members or building a value for each step on the way.
QJsonValue VarPath::step_into(const QJsonValue& from, const Step& step) {
  switch (from.type()) {
    case QJsonValue::Object: return member(from.toObject(), step);
    case QJsonValue::Array: {
      const QJsonArray array = from.toArray();
      if (step.index < 0 || step.index >= array.size()) return QJsonValue(QJsonValue::Undefined);
      return array.at(step.index);
    }
    case QJsonValue::String: {
      const QString text = from.toString();
      if (step.index < 0 || step.index >= text.size()) return QJsonValue(QJsonValue::Undefined);
      return QString(text.at(step.index));
    }
    default: return QJsonValue(QJsonValue::Undefined);
  }
}

QJsonValue VarPath::member(const QJsonObject& object, const Step& step) {
  // An empty Latin-1 key has two causes. Only when the key itself has characters does it mean that
  // they do not fit; a truly empty key is looked up as Latin-1 below.
  if (step.latin1_key.isEmpty() && !step.key.isEmpty()) return object.value(step.key);
  return object.value(QLatin1StringView(step.latin1_key));
}

QJsonValue VarPath::look_up(const QJsonValue& data, const QJsonValue& fallback) const {
  // The whole data is returned as it is, even when undefined; the fallback is not used here.
  if (steps_.empty()) return data;
  QJsonValue current = step_into(data, steps_.front());
  for (size_t i = 1; i < steps_.size() && !current.isUndefined(); ++i) {
    current = step_into(current, steps_[i]);
  }
  // A null that was found is a value and is returned; only undefined brings in the fallback.
  return current.isUndefined() ? fallback : current;
}

}  // namespace corvexa::jsonlogic
