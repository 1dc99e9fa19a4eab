#include "jsonlogic/json_logic_var_path.h"

#include <QJsonArray>
#include <QJsonObject>

#include "jsonlogic/json_logic_values.h"

namespace corvexa::jsonlogic {
namespace {

// Only canonical indices ("0", "12", not "01" or "+1") reach array items,
// as for JavaScript's property keys.
qsizetype array_index(const QString& key) {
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

}  // namespace

VarPath VarPath::parse(const QJsonValue& path) {
  VarPath parsed;
  if (path.isNull() || path.isUndefined()) return parsed;
  const QString text = to_text(path);
  if (text.isEmpty()) return parsed;
  for (const QString& key : text.split(QLatin1Char('.'))) {
    parsed.steps_.push_back(Step{key, array_index(key)});
  }
  return parsed;
}

QJsonValue VarPath::look_up(const QJsonValue& data, const QJsonValue& fallback) const {
  QJsonValue current = data;
  for (const Step& step : steps_) {
    switch (current.type()) {
      case QJsonValue::Object: current = current.toObject().value(step.key); break;
      case QJsonValue::Array: {
        const QJsonArray array = current.toArray();
        if (step.index < 0 || step.index >= array.size()) return fallback;
        current = array.at(step.index);
        break;
      }
      case QJsonValue::String: {
        const QString text = current.toString();
        if (step.index < 0 || step.index >= text.size()) return fallback;
        current = QString(text.at(step.index));
        break;
      }
      default: return fallback;
    }
    if (current.isUndefined()) return fallback;
  }
  return current;
}

}  // namespace corvexa::jsonlogic
