#pragma once
// The published JsonLogic conformance cases, as rule, data and expected result
// written in JSON text.

#include <QJsonValue>
#include <vector>

namespace corvexa::test {

struct JsonLogicCase {
  const char* rule;
  const char* data;
  const char* expected;
};

const std::vector<JsonLogicCase>& jsonlogic_conformance_cases();

// Any JSON value written as text, scalars included.
QJsonValue json_value(const char* text);

}  // namespace corvexa::test
