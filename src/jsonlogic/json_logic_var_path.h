#pragma once
// A data path of "var" and "missing" ("_data.tags.source", "items.0.name"),
// split once so that a lookup does no text work.

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <vector>

namespace corvexa::jsonlogic {

class VarPath {
public:
  struct Step {
    QString key;
    qsizetype index;  // -1 when the key is no array index
    // The key as Latin-1, empty when it has other characters: objects find
    // such keys faster from Latin-1 than from UTF-16.
    QByteArray latin1_key;
  };

  // null, undefined and "" name the whole data; a number names its text.
  static VarPath parse(const QJsonValue& path);

  // The value one step below `from`: an object's member, an array's item or a
  // text's character; undefined when there is none.
  static QJsonValue step_into(const QJsonValue& from, const Step& step);
  // The same for an object already at hand.
  static QJsonValue member(const QJsonObject& object, const Step& step);

  // The value at the path, or `fallback` when a step does not exist.
  QJsonValue look_up(const QJsonValue& data, const QJsonValue& fallback) const;

  const std::vector<Step>& steps() const { return steps_; }

private:
  std::vector<Step> steps_;
};

}  // namespace corvexa::jsonlogic
