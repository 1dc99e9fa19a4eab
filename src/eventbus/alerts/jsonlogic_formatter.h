#pragma once
// The rule editor's text of a JsonLogic rule: the "or", "and" and "some"
// operations open one line per operand, indented by two spaces per level,
// and everything else stays compact, so a basic-mode rule reads at a glance.

#include <QJsonValue>
#include <QString>

namespace corvexa::eventbus {

class JsonlogicFormatter {
public:
  static QString format(const QJsonValue& rule);
  // One line, items joined by "," and keys by ": ", non-ASCII as \u escapes.
  static QString compact(const QJsonValue& value);

private:
  static QString format_object(const QJsonObject& object, int level);
  static QString format_array(const QJsonArray& array, int level);
  static bool opens_lines(const QJsonValue& value);
};

}  // namespace corvexa::eventbus
