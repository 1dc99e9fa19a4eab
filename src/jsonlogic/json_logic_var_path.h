#pragma once
// A data path of "var" and "missing" ("_data.tags.source", "items.0.name"),
// split once so that a lookup does no text work.

#include <QJsonValue>
#include <QString>
#include <vector>

namespace corvexa::jsonlogic {

class VarPath {
public:
  // null, undefined and "" name the whole data; a number names its text.
  static VarPath parse(const QJsonValue& path);

  // The value at the path, or `fallback` when a step does not exist.
  QJsonValue look_up(const QJsonValue& data, const QJsonValue& fallback) const;

private:
  struct Step {
    QString key;
    qsizetype index;  // -1 when the key is no array index
  };
  std::vector<Step> steps_;
};

}  // namespace corvexa::jsonlogic
