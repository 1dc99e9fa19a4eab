// Compiling and applying rules: the published conformance cases, the rule
// shapes the basic-mode builder writes, errors and one rule on many messages.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "conformance_cases.h"
#include "jsonlogic/json_logic_rule.h"

using namespace corvexa::jsonlogic;
using corvexa::test::json_value;

namespace {

std::string shown(const QJsonValue& value) {
  return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

struct Case {
  const char* rule;
  const char* data;
  const char* expected;
};

void expect_results(const std::vector<Case>& cases) {
  for (const Case& row : cases) {
    const QJsonValue result = jsonlogic_apply(json_value(row.rule), json_value(row.data));
    EXPECT_EQ(result, json_value(row.expected))
        << row.rule << " on " << row.data << " gave " << shown(result);
  }
}

TEST(JsonLogicConformance, PublishedCases) {
  for (const auto& row : corvexa::test::jsonlogic_conformance_cases()) {
    const QJsonValue result = jsonlogic_apply(json_value(row.rule), json_value(row.data));
    EXPECT_EQ(result, json_value(row.expected))
        << row.rule << " on " << row.data << " gave " << shown(result);
  }
}

// Where JavaScript's conversions decide the answer, and where this system's
// text comparison for == and != replaces them.
TEST(JsonLogicCoercion, EqualityWithTextOnASideComparesTexts) {
  expect_results({
      {R"({"==":["1",1]})", "{}", "true"},
      {R"({"==":[1.5,"1.5"]})", "{}", "true"},
      {R"({"==":["true",true]})", "{}", "true"},  // JavaScript: false
      {R"({"==":["1.0",1]})", "{}", "false"},     // JavaScript: true
      {R"({"==":["",0]})", "{}", "false"},        // JavaScript: true
      {R"({"==":["0",false]})", "{}", "false"},   // JavaScript: true
      {R"({"==":[" 1",1]})", "{}", "false"},      // JavaScript: true
      {R"({"!=":["1.0",1]})", "{}", "true"},
      {R"({"==":["1,2",[1,2]]})", "{}", "true"},
      {R"({"==":["a","a"]})", "{}", "true"},
  });
}

TEST(JsonLogicCoercion, EqualityWithoutTextFollowsJavaScript) {
  expect_results({
      {R"({"==":[[],false]})", "{}", "true"},
      {R"({"==":[[0],false]})", "{}", "true"},
      {R"({"==":[[1],1]})", "{}", "true"},
      {R"({"==":[0,false]})", "{}", "true"},
      {R"({"==":[1,true]})", "{}", "true"},
      {R"({"==":[null,0]})", "{}", "false"},
      {R"({"==":[null,false]})", "{}", "false"},
      {R"({"==":[null,null]})", "{}", "true"},
      {R"({"==":[{"var":"nothing"},null]})", "{}", "true"},
      {R"({"===":[[],false]})", "{}", "false"},
      {R"({"===":[1,1.0]})", "{}", "true"},
  });
}

TEST(JsonLogicCoercion, ArithmeticAndOrderingConvertToNumbers) {
  expect_results({
      {R"({"+":[null,1]})", "{}", "1"},
      {R"({"-":[null,1]})", "{}", "-1"},
      {R"({"*":[null,5]})", "{}", "0"},
      {R"({"+":["1","2"]})", "{}", "3"},
      {R"({"+":["1.5e1"," 2 "]})", "{}", "17"},
      {R"({"+":["0x10"]})", "{}", "16"},
      {R"({"+":[""]})", "{}", "0"},
      {R"({"+":[true,[2]]})", "{}", "3"},
      {R"({"-":"-2"})", "{}", "2"},
      {R"({"%":[-7,3]})", "{}", "-1"},
      {R"({"<":[1e308,{"min":[]}]})", "{}", "true"},  // no operands: infinity
      {R"({"<":["10",9]})", "{}", "false"},           // a number on a side: numbers
      {R"({"<":["10","9"]})", "{}", "true"},          // two texts: text order
      {R"({"<":[null,1]})", "{}", "true"},
      {R"({"<=":[1,"1",1]})", "{}", "true"},
      {R"({">=":[[2],2]})", "{}", "true"},
  });
}

TEST(JsonLogicCoercion, TextThatIsNoNumberGivesNaN) {
  for (const char* rule : {R"({"+":["abc"]})", R"({"+":["1f"]})", R"({"*":["inf",1]})",
                           R"({"-":[{"var":"object"}]})", R"({"max":[1,"x"]})", R"({"/":[0,0]})"}) {
    const QJsonValue result =
        jsonlogic_apply(json_value(rule), json_value(R"({"object":{"a":1}})"));
    EXPECT_TRUE(result.isDouble() && std::isnan(result.toDouble())) << rule << shown(result);
    EXPECT_FALSE(jsonlogic_truthy(result)) << rule;
  }
}

TEST(JsonLogicData, PathsThroughArraysAndMissingNestedKeys) {
  const char* message = R"({"_data":{"tags":{"source":"cam-1","roi_name":""},
                            "object":[{"id":7},{"id":9,"analytics":[{"dirStatus":"north"}]}]}})";
  expect_results({
      {R"({"var":"_data.object.1.id"})", message, "9"},
      {R"({"var":"_data.object.01.id"})", message, "null"},
      {R"({"var":["_data.object.5.id","none"]})", message, R"("none")"},
      {R"({"var":"_data.tags.source.0"})", message, R"("c")"},
      {R"({"var":["_data.tags.roi_name","x"]})", message, R"("")"},  // found: no default
      {R"({"var":{"cat":["_data.tags.","source"]}})", message, R"("cam-1")"},
      {R"({"missing":["_data.tags.source","_data.tags.roi_name","_data.fields.val"]})", message,
       R"(["_data.tags.roi_name","_data.fields.val"])"},
      {R"({"missing_some":[1,["_data.tags.source","_data.fields.val"]]})", message, "[]"},
      {R"({"some":[{"var":"_data.object"},{"some":[{"var":"analytics"},
          {"in":["north",{"var":"dirStatus"}]}]}]})",
       message, "true"},
  });
}

TEST(JsonLogicTexts, InSubstrAndCatConvertLikeJavaScript) {
  expect_results({
      {R"({"in":[1,"a1b"]})", "{}", "true"},
      {R"({"in":[1,["1"]]})", "{}", "false"},  // array membership is strict
      {R"({"in":["x",null]})", "{}", "false"},
      {R"({"in":["",""]})", "{}", "false"},
      {R"({"substr":[12345,1,2]})", "{}", R"("23")"},
      {R"({"substr":["abc",-10]})", "{}", R"("abc")"},
      {R"({"substr":["abc",1,-5]})", "{}", R"("")"},
      {R"({"cat":[1.5," ",null," ",true," ",[1,[2,null]]," ",{"var":"object"}]})",
       R"({"object":{"a":1}})", R"("1.5 null true 1,2, [object Object]")"},
  });
}

// The shapes the basic-mode builder writes, on the kind of message they watch.
TEST(JsonLogicAlertRules, BuilderShapesOnAnEventMessage) {
  const char* detection = R"({"_data":{"tags":{"roi_name":"door","source":"cam-2",
      "class_name":"person","lc_name":"gate"},"fields":{"val":3}}})";
  const char* text_value = R"({"_data":{"tags":{"name":"TMP_CPU"},"fields":{"val":"75"}}})";
  const char* cpu = R"({"_data":{"tags":{"name":"idle"},"fields":{"val":12.5}}})";
  const char* pipeline = R"({"_data":{"tags":{"name":"p1","status":"stopped"}}})";
  expect_results({
      {R"({"==":[{"var":"_data.tags.roi_name"},"door"]})", detection, "true"},
      {R"({"==":[{"var":"_data.tags.roi_name"},"window"]})", detection, "false"},
      {R"({"or":[{"==":[{"var":"_data.tags.source"},"cam-1"]},
                 {"==":[{"var":"_data.tags.source"},"cam-2"]}]})",
       detection, "true"},
      {R"({"or":[{"==":[{"var":"_data.tags.lc_name"},"a"]},
                 {"==":[{"var":"_data.tags.lc_name"},"b"]}]})",
       detection, "false"},
      {R"({"==":[{"var":"_data.fields.val"},"3"]})", detection, "true"},
      {R"({"and":[{">=":[{"var":"_data.fields.val"},"2"]},{"<=":[{"var":"_data.fields.val"},"10"]}]})",
       detection, "true"},
      {R"({"and":[{"==":[{"var":"_data.tags.name"},"TMP_CPU"]},{">":[{"var":"_data.fields.val"},70]}]})",
       text_value, "true"},
      {R"({">=":[{"var":"_data.fields.val"},80]})", text_value, "false"},
      {R"({"<=":[{"var":"_data.fields.val"},100]})", text_value, "true"},
      {R"({"and":[{"==":[{"var":"_data.tags.name"},"idle"]},{"<":[{"var":"_data.fields.val"},"20"]}]})",
       cpu, "true"},
      {R"({"and":[{"==":[{"var":"_data.tags.name"},"p1"]},{"!=":[{"var":"_data.tags.status"},"running"]}]})",
       pipeline, "true"},
      {R"({})", detection, "{}"},
  });
}

TEST(JsonLogicRule, OneCompiledRuleAnswersEachMessageOnItsOwn) {
  const JsonLogicRule rule = JsonLogicRule::compile(json_value(
      R"({"and":[{"==":[{"var":"_data.tags.class_name"},"car"]},{"var":"_data.fields.val"}]})"));
  const JsonLogicRule copy = rule;
  const std::vector<std::pair<const char*, const char*>> messages = {
      {R"({"_data":{"tags":{"class_name":"car"},"fields":{"val":4}}})", "4"},
      {R"({"_data":{"tags":{"class_name":"bus"},"fields":{"val":4}}})", "false"},
      {R"({"_data":{"tags":{"class_name":"car"},"fields":{"val":0}}})", "0"},
      {R"({"_data":{"tags":{"class_name":"car"}}})", "null"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [message, expected] : messages) {
      EXPECT_EQ(rule.apply(json_value(message)), json_value(expected)) << message;
      EXPECT_EQ(copy.apply(json_value(message)), json_value(expected)) << message;
    }
  }
}

TEST(JsonLogicRule, DefaultRuleGivesNull) {
  EXPECT_EQ(JsonLogicRule().apply(json_value(R"({"a":1})")), QJsonValue(QJsonValue::Null));
}

TEST(JsonLogicRule, BadRulesFailAtCompileNamingTheProblem) {
  const std::vector<std::pair<const char*, const char*>> rules = {
      {R"({"frobnicate":[1,2]})", "\"frobnicate\""},
      {R"({"and":[true,{"or":[false,{"nope":[]}]}]})", "\"nope\""},  // even where never reached
      {R"([1,{"Var":"a"}])", "\"Var\""},
      {R"({"==":[1,1],"!=":[1,2]})", "Malformed operation"},
      {R"({"*":[]})", "\"*\""},
  };
  for (const auto& [rule, named] : rules) {
    try {
      JsonLogicRule::compile(json_value(rule));
      ADD_FAILURE() << rule << " compiled";
    } catch (const JsonLogicError& error) {
      EXPECT_TRUE(error.message().contains(QString::fromUtf8(named)))
          << rule << ": " << error.what();
    }
  }
  EXPECT_THROW(jsonlogic_apply(json_value(R"({"unknown_op":1})"), QJsonValue()), JsonLogicError);
}

}  // namespace
