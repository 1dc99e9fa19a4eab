// Number texts and truthiness, which the comparisons and "cat" are built on.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "conformance_cases.h"
#include "jsonlogic/json_logic_values.h"

using namespace corvexa::jsonlogic;
using corvexa::test::json_value;

namespace {

TEST(JsonLogicNumberText, ShortestTextInJavaScriptLayout) {
  const std::vector<std::pair<double, const char*>> cases = {
      {1, "1"},
      {-1.5, "-1.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {100, "100"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {-2.5e-8, "-2.5e-8"},
      {-0.0, "0"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {std::nan(""), "NaN"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(number_text(number), text) << text;
}

TEST(JsonLogicTruthy, AsTheJavaScriptEvaluatorDefinesIt) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"[]", false},   {"[0]", true},   {"{}", true},        {"0", false},    {"-1", true},
      {"\"\"", false}, {"\"0\"", true}, {"\"false\"", true}, {"null", false}, {"false", false},
  };
  for (const auto& [value, truthy] : cases)
    EXPECT_EQ(jsonlogic_truthy(json_value(value)), truthy) << value;
  EXPECT_FALSE(jsonlogic_truthy(QJsonValue(QJsonValue::Undefined)));
  EXPECT_FALSE(jsonlogic_truthy(QJsonValue(std::nan(""))));
}

}  // namespace
