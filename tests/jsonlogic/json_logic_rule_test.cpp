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

// QJsonDocument takes only an array or an object at the top level, so the value is wrapped: 3 is
// shown as [3]. JSON has no NaN, and Qt writes it as null.
std::string shown(const QJsonValue& value) {
  return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

// All three are JSON text, so an expected text value needs its own quotes inside the C++ literal.
struct Case {
  const char* rule;
  const char* data;
  const char* expected;
};

// Compiles and applies each row on its own and goes on after a mismatch, so one run lists all the
// failing rows. A NaN result cannot be checked here because NaN does not equal itself;
// TextThatIsNoNumberGivesNaN handles those.
void expect_results(const std::vector<Case>& cases) {
  for (const Case& row : cases) {
    const QJsonValue result = jsonlogic_apply(json_value(row.rule), json_value(row.data));
    EXPECT_EQ(result, json_value(row.expected))
        << row.rule << " on " << row.data << " gave " << shown(result);
  }
}

// Repeats the loop of expect_results because the published cases have their own row type.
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
  // If either side is text, the other is turned into text and the two are compared character by
  // character. The number 1 becomes "1", which differs from "1.0" and " 1", while [1,2] becomes
  // "1,2".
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

// Without text on a side, arrays and booleans convert as in JavaScript: [0] becomes "0", then 0,
// and so equals false. Null equals only null, and a "var" that finds nothing gives null. The
// strict operator converts nothing, but 1 and 1.0 are the same number.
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

// "+" adds and does not join texts: "1" and "2" give 3, and "1.5e1" with " 2 " gives 15 + 2 = 17.
// The remainder takes the sign of the dividend, so -7 % 3 is -1. A single operand may stand
// without an array, as in the negation of "-2". Three operands to "<=" ask whether the middle one
// lies between the others.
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
  // Number text must be a number as a whole: "1f" fails on its last letter, and "inf" is refused
  // although C's number parsing would take it. An object, a bad operand of "max" and 0/0 end in
  // NaN as well.
  for (const char* rule : {R"({"+":["abc"]})", R"({"+":["1f"]})", R"({"*":["inf",1]})",
                           R"({"-":[{"var":"object"}]})", R"({"max":[1,"x"]})", R"({"/":[0,0]})"}) {
    const QJsonValue result =
        jsonlogic_apply(json_value(rule), json_value(R"({"object":{"a":1}})"));
    EXPECT_TRUE(result.isDouble() && std::isnan(result.toDouble())) << rule << shown(result);
    // As in JavaScript, NaN counts as false, so a rule that ends in failed arithmetic does not
    // hold.
    EXPECT_FALSE(jsonlogic_truthy(result)) << rule;
  }
}

TEST(JsonLogicData, PathsThroughArraysAndMissingNestedKeys) {
  const char* message = R"({"_data":{"tags":{"source":"cam-1","roi_name":""},
                            "object":[{"id":7},{"id":9,"analytics":[{"dirStatus":"north"}]}]}})";
  // A path step is an array index only in its plain form: "1" finds the second object, "01" finds
  // nothing. A step into a text picks a character, so source.0 is the "c" of "cam-1". "missing"
  // lists roi_name although "var" finds it and uses no default. "missing_some" asks for one of two
  // paths and has it, so it gives an empty list. The inner "some" reads "analytics" from the item
  // the outer one is at.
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

// Paths that start alike are walked once per message; each "var" must still
// see its own value, default and scope.
TEST(JsonLogicData, PathsWithACommonStartEachGiveTheirOwnValue) {
  // "gone" exists with the value null, while "missing", "nothing" and "x" do not exist at all. The
  // rows below depend on that difference.
  const char* message = R"({"id":1,"list":[1,2],"_data":{"tags":{"source":"cam-1","gone":null},
                            "fields":{"start":100},
                            "object":[{"id":7},{"id":9,"analytics":[{"dirStatus":"north"}]}]}})";
  // The results traced: "cam-1", its character 4 and the default "?" give "cam-11?". With the
  // message 5, the sum is 5 + 1 + 2 = 8, because a number has no keys and both defaults apply. The
  // id 1, the mapped ids "7,9" and the id again join to "17,91". The reduction starts at 100 from
  // the message and adds 7 and 9, giving 116. Inside "filter" and "some" the paths are looked up
  // in the item, where "list" and "_data" do not exist.
  expect_results({
      // one of two paths below "_data.tags" is missing
      {R"({"cat":[{"var":"_data.tags.source"},"/",{"var":["_data.tags.missing","none"]}]})",
       message, R"("cam-1/none")"},
      {R"({"cat":[{"var":["_data.tags.missing","none"]},"/",{"var":"_data.tags.source"}]})",
       message, R"("none/cam-1")"},
      // the common start itself is missing
      {R"({"cat":[{"var":["_data.nothing.a","x"]},{"var":["_data.nothing.b","y"]}]})", message,
       R"("xy")"},
      // the common start goes through array items
      {R"({"cat":[{"var":"_data.object.1.id"},{"var":"_data.object.1.analytics.0.dirStatus"},
                  {"var":"_data.object.0.id"},{"var":["_data.object.2.id","-"]}]})",
       message, R"("9north7-")"},
      // a path that goes on into the characters of a text the other one ends at
      {R"({"cat":[{"var":"_data.tags.source"},{"var":"_data.tags.source.4"},
                  {"var":["_data.tags.source.9","?"]}]})",
       message, R"("cam-11?")"},
      // the same path twice, each with its own default
      {R"({"cat":[{"var":["_data.tags.x","a"]},{"var":["_data.tags.x","b"]}]})", message,
       R"("ab")"},
      // null is a value: no default
      {R"({"cat":[{"var":["_data.tags.gone","d"]},{"var":["_data.tags.gone","e"]}]})", message,
       R"("nullnull")"},
      // the whole message next to a path in it
      {R"({"+":[{"var":""},{"var":["a",1]},{"var":["a.b",2]}]})", "5", "8"},
      {R"({"cat":[{"var":"0.a"},{"var":"0.b"},{"var":["1.a","-"]}]})", R"([{"a":"x","b":"y"}])",
       R"("xy-")"},
      // a path computed by the rule next to the same path written out
      {R"({"cat":[{"var":{"cat":["_data.tags.","source"]}},{"var":"_data.tags.source"}]})", message,
       R"("cam-1cam-1")"},
      // the operand applied to each item reads the item, not the message
      {R"({"cat":[{"var":"id"},{"map":[{"var":"_data.object"},{"var":"id"}]},{"var":"id"}]})",
       message, R"("17,91")"},
      {R"({"filter":[{"var":"list"},{"var":"list"}]})", message, "[]"},
      {R"({"reduce":[{"var":"_data.object"},{"+":[{"var":"accumulator"},{"var":"current.id"}]},
                     {"var":"_data.fields.start"}]})",
       message, "116"},
      {R"({"some":[{"var":"_data.object"},{"==":[{"var":"id"},{"var":"_data.fields.start"}]}]})",
       message, "false"},
  });
}

TEST(JsonLogicRule, SharedPathsAreLookedUpAgainForEachMessage) {
  // Both paths start with "_data.tags", so the rule has a common start to share between them.
  const JsonLogicRule rule = JsonLogicRule::compile(json_value(
      R"({"cat":[{"var":["_data.tags.class_name","-"]},"/",{"var":["_data.tags.source","-"]}]})"));
  // The common start changes from message to message: an object with both keys or one of them,
  // then a text, and last a message that is an empty array.
  const std::vector<std::pair<const char*, const char*>> messages = {
      {R"({"_data":{"tags":{"class_name":"car","source":"cam-1"}}})", R"("car/cam-1")"},
      {R"({"_data":{"tags":{"source":"cam-2"}}})", R"("-/cam-2")"},
      {R"({"_data":{"tags":"flat"}})", R"("-/-")"},
      {R"({"_data":{"tags":{"class_name":"bus"}}})", R"("bus/-")"},
      {R"([])", R"("-/-")"},
  };
  // In the second round the first message follows the last one, so a value or a failed lookup kept
  // from an earlier message would show up as a wrong answer.
  for (int round = 0; round < 2; ++round) {
    for (const auto& [message, expected] : messages) {
      EXPECT_EQ(rule.apply(json_value(message)), json_value(expected)) << message;
    }
  }
}

// A literal text or number beside a comparison is converted once, at compile
// time; the answer must be the one the same comparison gives when both sides
// come from the message.
TEST(JsonLogicCoercion, ComparingWithALiteralAnswersAsWithTwoValues) {
  // Kept as JSON text and pasted into data and rules as it stands, so "3" with quotes remains text
  // and 3 a number.
  const char* values[] = {R"("3")", "3",     "4",   R"("10")", R"("abc")",   R"("")", "null",
                          "true",   "false", "[3]", "[]",      R"({"a":1})", "2.5",   R"("2.5")"};
  // Only texts and numbers, as these are the literals that are converted at compile time. 0 and
  // "x" do not occur among the values, which adds pairs that are never equal as written.
  const char* constants[] = {R"("3")", "3", R"("10")", R"("abc")", R"("")", "2.5", "0", R"("x")"};
  const char* operators[] = {"==", "!=", "<", "<=", ">", ">="};
  int compared = 0;
  for (const char* op : operators) {
    for (const char* value : values) {
      for (const char* constant : constants) {
        const QJsonValue data = json_value(QStringLiteral(R"({"v":%1,"c":%2})")
                                               .arg(QLatin1String(value), QLatin1String(constant))
                                               .toUtf8()
                                               .constData());
        // The reference answer: neither side is a literal, so both are converted while the rule is
        // applied.
        const QJsonValue both_from_data =
            jsonlogic_apply(json_value(QStringLiteral(R"({"%1":[{"var":"v"},{"var":"c"}]})")
                                           .arg(QLatin1String(op))
                                           .toUtf8()
                                           .constData()),
                            data);
        // A reference of its own for the swapped order, because the four ordering operators are
        // not symmetric: 3 < 4 is true and 4 < 3 is false.
        const QJsonValue reversed_from_data =
            jsonlogic_apply(json_value(QStringLiteral(R"({"%1":[{"var":"c"},{"var":"v"}]})")
                                           .arg(QLatin1String(op))
                                           .toUtf8()
                                           .constData()),
                            data);
        // The same message is passed although "c" is not read here, so the rule is the only
        // difference from the reference.
        const QJsonValue literal_right =
            jsonlogic_apply(json_value(QStringLiteral(R"({"%1":[{"var":"v"},%2]})")
                                           .arg(QLatin1String(op), QLatin1String(constant))
                                           .toUtf8()
                                           .constData()),
                            data);
        const QJsonValue literal_left =
            jsonlogic_apply(json_value(QStringLiteral(R"({"%1":[%2,{"var":"v"}]})")
                                           .arg(QLatin1String(op), QLatin1String(constant))
                                           .toUtf8()
                                           .constData()),
                            data);
        // Without this check, two results that were both null would count as equal and the
        // comparisons below would prove nothing.
        ASSERT_TRUE(both_from_data.isBool()) << op << " " << value << " " << constant;
        EXPECT_EQ(literal_right, both_from_data) << value << " " << op << " " << constant;
        EXPECT_EQ(literal_left, reversed_from_data) << constant << " " << op << " " << value;
        ++compared;
      }
    }
  }
  // Six operators, 14 values and 8 constants make 672 combinations. The count shows that no loop
  // was cut short, and must be changed when one of the lists grows.
  EXPECT_EQ(compared, 6 * 14 * 8);
}

TEST(JsonLogicCoercion, ComparingWithALiteralFollowsTheTextAndNumberRules) {
  // The type of the value in the message decides how a text literal is used. Against "3", the
  // number 4 is compared as a number, but the text "10" is compared as text and is smaller,
  // because "1" sorts before "3". Against the literal 3 the same "10" becomes a number and is
  // larger. "[object Object]" is less than "x" because "[" sorts before "x". A missing value has
  // the text "null", so "!=" with that text is false.
  expect_results({
      {R"({">=":[{"var":"v"},"3"]})", R"({"v":4})", "true"},
      {R"({">=":[{"var":"v"},"3"]})", R"({"v":"4"})", "true"},
      {R"({">=":[{"var":"v"},"3"]})", R"({"v":"10"})", "false"},   // two texts: text order
      {R"({">=":[{"var":"v"},3]})", R"({"v":"10"})", "true"},      // a number: numbers
      {R"({"<":["3",{"var":"v"}]})", R"({"v":[4]})", "true"},      // [4] is the text "4"
      {R"({"<":[{"var":"v"},"x"]})", R"({"v":{"a":1}})", "true"},  // "[object Object]"
      {R"({"<=":[{"var":"v"},2]})", R"({"v":"abc"})", "false"},    // NaN
      {R"({">":[{"var":"v"},0]})", R"({})", "false"},              // null is 0
      {R"({"==":[{"var":"v"},"3"]})", R"({"v":3})", "true"},
      {R"({"==":["1.0",{"var":"v"}]})", R"({"v":1})", "false"},
      {R"({"!=":[{"var":"v"},"null"]})", R"({})", "false"},  // a missing value is null
      {R"({"==":[{"var":"v"},"1,2"]})", R"({"v":[1,2]})", "true"},
      {R"({"==":[{"var":"v"},"a"]})", R"({"v":"a"})", "true"},
  });
}

// "and" and "or" give the operand that decided; of comparisons alone that is
// true or false, otherwise whatever the deciding operand is.
TEST(JsonLogicLogic, AndOrOfComparisonsAndOfOtherValues) {
  const char* message = R"({"a":"x","n":5,"b":"kept"})";
  // "and" stops at the first operand that counts as false, "or" at the first that counts as true;
  // if none does, the last operand is the result. So "kept" and 5 come back as they are, not as
  // true, and an "or" that ends in a missing value gives null. Without operands there is nothing
  // to give back, and the result is null.
  expect_results({
      {R"({"and":[{"==":[{"var":"a"},"x"]},{">":[{"var":"n"},3]}]})", message, "true"},
      {R"({"and":[{"==":[{"var":"a"},"x"]},{"<":[{"var":"n"},3]}]})", message, "false"},
      {R"({"or":[{"==":[{"var":"a"},"y"]},{"<=":[{"var":"n"},"5"]}]})", message, "true"},
      {R"({"or":[{"==":[{"var":"a"},"y"]},{"!=":[{"var":"a"},"x"]}]})", message, "false"},
      {R"({"and":[{"==":[{"var":"a"},"x"]},{"var":"b"}]})", message, R"("kept")"},
      {R"({"or":[{"==":[{"var":"a"},"y"]},{"var":"n"}]})", message, "5"},
      {R"({"or":[{"==":[{"var":"a"},"y"]},{"var":"missing"}]})", message, "null"},
      {R"({"and":[{"or":[{"==":[{"var":"a"},"y"]},{"==":[{"var":"a"},"x"]}]},
                  {">=":[{"var":"n"},"3"]}]})",
       message, "true"},
      {R"({"and":[]})", message, "null"},
      {R"({"or":[]})", message, "null"},
  });
}

TEST(JsonLogicTexts, InSubstrAndCatConvertLikeJavaScript) {
  // "substr" works on the text of a number: "12345" from position 1 for two characters is "23". A
  // start before the beginning is moved to 0, and a negative length leaves off characters at the
  // end, here more than there are. "cat" writes null as "null", but inside an array null is empty,
  // so [1,[2,null]] becomes "1,2,".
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
  // The value is a number here, so the literals "2" and "10" are compared as numbers. As texts,
  // "3" would sort after "10" and the range check below would fail.
  const char* detection = R"({"_data":{"tags":{"roi_name":"door","source":"cam-2",
      "class_name":"person","lc_name":"gate"},"fields":{"val":3}}})";
  // The reverse case: the value arrives as the text "75" and the literals are numbers. It is still
  // compared as 75, so it is above 70 and below 80 and 100.
  const char* text_value = R"({"_data":{"tags":{"name":"TMP_CPU"},"fields":{"val":"75"}}})";
  const char* cpu = R"({"_data":{"tags":{"name":"idle"},"fields":{"val":12.5}}})";
  const char* pipeline = R"({"_data":{"tags":{"name":"p1","status":"stopped"}}})";
  // An "or" of equalities stands for a choice from a list, and an "and" of two bounds for a range
  // with both ends included. The last row has no operator at all: an empty object is a plain value
  // and comes back unchanged.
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
  // The second operand is no comparison, so the result is the value itself whenever the class
  // matches: 4, 0 or null. For "bus" the comparison decides and the result is false.
  const JsonLogicRule rule = JsonLogicRule::compile(json_value(
      R"({"and":[{"==":[{"var":"_data.tags.class_name"},"car"]},{"var":"_data.fields.val"}]})"));
  // The copy is applied in turn with the original on the same messages, so state shared between
  // them that changed during a call would show as a wrong answer in one of them.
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
  // A rule that was never compiled can still be applied; it ignores the message and gives null.
  EXPECT_EQ(JsonLogicRule().apply(json_value(R"({"a":1})")), QJsonValue(QJsonValue::Null));
}

TEST(JsonLogicRule, BadRulesFailAtCompileNamingTheProblem) {
  // Operator names are case-sensitive, so "Var" is unknown, and rules nested in an array are
  // checked too. An operation is an object with a single key, which is why two operators side by
  // side are malformed. "*" needs at least one operand, unlike "min", which accepts none.
  const std::vector<std::pair<const char*, const char*>> rules = {
      {R"({"frobnicate":[1,2]})", "\"frobnicate\""},
      {R"({"and":[true,{"or":[false,{"nope":[]}]}]})", "\"nope\""},  // even where never reached
      {R"([1,{"Var":"a"}])", "\"Var\""},
      {R"({"==":[1,1],"!=":[1,2]})", "Malformed operation"},
      {R"({"*":[]})", "\"*\""},
  };
  for (const auto& [rule, named] : rules) {
    // Written as try and catch instead of EXPECT_THROW because the message has to be examined.
    // ADD_FAILURE is reached only if compile returned normally.
    try {
      JsonLogicRule::compile(json_value(rule));
      ADD_FAILURE() << rule << " compiled";
    } catch (const JsonLogicError& error) {
      // The quotes around the operator are part of the expected text, so the message must name the
      // offending operator itself.
      EXPECT_TRUE(error.message().contains(QString::fromUtf8(named)))
          << rule << ": " << error.what();
    }
  }
  // jsonlogic_apply takes the rule uncompiled, so a bad rule must give the same exception from
  // there.
  EXPECT_THROW(jsonlogic_apply(json_value(R"({"unknown_op":1})"), QJsonValue()), JsonLogicError);
}

}  // namespace
