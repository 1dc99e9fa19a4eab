// The rule editor's text of a rule (a table of rules and the texts they must
// give), the schedule button's summary, and the tester's completion of a
// sample and its outputs when templates fail.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "eventbus/alerts/alert_test_run.h"
#include "eventbus/alerts/jsonlogic_formatter.h"
#include "eventbus/alerts/schedule_widget.h"

namespace corvexa::eventbus {
namespace {

// Compares exact texts and values from three units that run without a window: the rule formatter,
// the schedule summary and the tester's run. The first two are table-driven: a row's JSON text
// goes through json(), the unit turns the value into a string, and that string must match to the
// last space and line break. The tester cases mostly share one input with a fixed clock and three
// templates that need different data. json() wraps its text in an array because a QJsonDocument
// holds an array or an object at its top, which leaves no place for a bare null or true.
QJsonValue json(const char* text) {
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text + "]");
  return document.array().at(0);
}

// The name becomes the test's suffix, so it must be unique in its table and made of characters
// googletest accepts; a space would not do.
struct FormatCase {
  const char* name;
  const char* rule;
  const char* text;
};

class JsonlogicFormatterTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(JsonlogicFormatterTest, GivesTheEditorText) {
  EXPECT_EQ(JsonlogicFormatter::format(json(GetParam().rule)).toStdString(), GetParam().text);
}

// The rows fix where lines break. The outermost operator puts each operand on its own line,
// indented by two spaces. Below it, "and" and "or" open again, while a comparison stays on one
// line: in the nested case "or" stands at two spaces and {"==": [1,1]} at four. An object with one
// member closes right after its bracket, but with two members the closing brace gets a line of its
// own.
INSTANTIATE_TEST_SUITE_P(
    Rules, JsonlogicFormatterTest,
    ::testing::Values(
        FormatCase{"EmptyObjectIsEmptyText", "{}", ""}, FormatCase{"NullIsEmptyText", "null", ""},
        FormatCase{"ScalarIsCompact", "true", "true"},
        FormatCase{"TopLevelComparisonPutsEachOperandOnALine",
                   R"({"==": [{"var": "_data.tags.roi_name"}, "gate"]})",
                   "{\"==\": [\n  {\"var\": \"_data.tags.roi_name\"},\n  \"gate\"\n]}"},
        FormatCase{"DefaultCpuRuleGivesFourLines",
                   R"({"and": [{"==": [{"var": "_data.tags.name"}, "idle"]},
                               {"<": [{"var": "_data.fields.val"}, "20"]}]})",
                   "{\"and\": [\n  {\"==\": [{\"var\": \"_data.tags.name\"},\"idle\"]},\n"
                   "  {\"<\": [{\"var\": \"_data.fields.val\"},\"20\"]}\n]}"},
        FormatCase{"NestedOrOpensOneLevelDeeper",
                   R"({"and": [{"or": [{"==": [1, 1]}, {"==": [2, 2]}]}, {">": [3, 2]}]})",
                   "{\"and\": [\n  {\"or\": [\n    {\"==\": [1,1]},\n    {\"==\": [2,2]}\n  ]},\n"
                   "  {\">\": [3,2]}\n]}"},
        FormatCase{"TwoMembersEndEachWithALineBreak", R"({"a": 1, "b": [2]})",
                   "{\"a\": 1,\n\"b\": [\n  2\n]\n}"},
        FormatCase{"TopLevelArrayIsIndentedOnce", "[1, {\"x\": \"y\"}]",
                   "[\n  1,\n  {\"x\": \"y\"}\n]"},
        FormatCase{"NonAsciiIsEscaped", R"({"==": [{"var": "a"}, "Zürich"]})",
                   "{\"==\": [\n  {\"var\": \"a\"},\n  \"Z\\u00fcrich\"\n]}"},
        FormatCase{"DecimalsKeepTheirDigits", R"({"in": [1.5, [0.25]]})",
                   "{\"in\": [\n  1.5,\n  [0.25]\n]}"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

struct SummaryCase {
  const char* name;
  const char* schedule;
  const char* summary;
};

class ScheduleSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(ScheduleSummaryTest, GivesTheButtonText) {
  EXPECT_EQ(ScheduleWidget::summary(json(GetParam().schedule).toObject()).toStdString(),
            GetParam().summary);
}

// Both lists count from zero: weekdays 0 and 4 give Monday and Friday, months 2 and 11 give March
// and December. An end without a start keeps the leading space of " to: ", and an empty list
// counts as no limit.
INSTANTIATE_TEST_SUITE_P(
    Schedules, ScheduleSummaryTest,
    ::testing::Values(
        SummaryCase{"EmptyIsAlways", "{}", "Always"},
        SummaryCase{"OnlyDaytimeToIsOneLine", R"({"daytime_to": "17:30"})", " to: 17:30"},
        SummaryCase{"EmptyListsAreAlways", R"({"weekdays": [], "months": []})", "Always"},
        SummaryCase{"EveryItemOnItsOwnLine",
                    R"({"start_date_time": "2026-03-01T08:00:00",
                        "end_date_time": "2026-03-31T18:30:00", "daytime_from": "08:00",
                        "daytime_to": "18:00", "weekdays": [0, 4], "months": [2, 11]})",
                    "From: 01.03.2026 08:00 to: 31.03.2026 18:30\nDaily from: 08:00 to: 18:00\n"
                    "Months: March,December\nDays: Monday,Friday"}),
    [](const ::testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

class AlertTestRunTest : public ::testing::Test {
protected:
  // Each template fails for its own reason or not at all: the first reads nothing, the second
  // needs _data.tags, the third needs zone. A wrong output therefore points to one template.
  AlertTestInput input(const char* sample) const {
    AlertTestInput in;
    in.sample_text = QString::fromUtf8(sample);
    // No sample here supplies day_of_week, so the rule can be true only if the run fills _data.dt
    // from local_now.
    in.rule_text = R"({"topic": "t", "rule": {"==": [{"var": "_data.dt.day_of_week"}, 0]}})";
    in.templates[0] = "Plain begin\n";
    in.templates[1] = "Region @!data[\"_data\"][\"tags\"][\"roi_name\"]!@\n";
    in.templates[2] = "Zone @!data[\"zone\"]!@\n";
    in.local_now = QDateTime(QDate(2026, 3, 2), QTime(7, 8, 9));  // a Monday
    return in;
  }
};

TEST_F(AlertTestRunTest, ASampleWithoutDataStillRendersTheTemplatesThatDoNotUseIt) {
  const AlertTestResult result = AlertTestRun::run(input(R"({"who": "x"})"));
  ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
  EXPECT_EQ(result.template_outputs[0], "Plain begin\n");
  EXPECT_TRUE(result.template_outputs[1].startsWith("There is a problem:\n"));
  EXPECT_TRUE(result.template_outputs[1].contains("roi_name"))
      << result.template_outputs[1].toStdString();
  EXPECT_TRUE(result.template_outputs[2].startsWith("There is a problem:\n"));
  EXPECT_TRUE(result.template_outputs[2].contains("zone")) << "each error in its own output";
  // An error text carried over from the second template would show up here.
  EXPECT_FALSE(result.template_outputs[2].contains("roi_name"));
  EXPECT_EQ(result.rule_output, "True") << "the clock filled _data.dt, Monday is 0";
}

// The two fields follow opposite rules: dt is overwritten (1999 becomes 2026), while an existing
// _data_ts of 5 stays.
TEST_F(AlertTestRunTest, TheClockReplacesAGivenDtAndATimestampIsAddedOnlyWhenMissing) {
  const QJsonObject message = AlertTestRun::completed_message(
      json(R"({"_data": {"dt": {"year": 1999}}, "_data_ts": 5})").toObject(),
      QDateTime(QDate(2026, 3, 2), QTime(7, 8, 9)));
  const QJsonObject dt = message["_data"].toObject()["dt"].toObject();
  EXPECT_EQ(dt["year"].toInt(), 2026);
  EXPECT_EQ(dt["hour"].toInt(), 7);
  EXPECT_EQ(dt["second"].toInt(), 9);
  EXPECT_EQ(message["_data_ts"].toDouble(), 5.0);
  // The extra 500 ms prove that the added timestamp keeps its fraction; whole seconds would be off
  // by 0.5.
  const QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(7, 8, 9, 500));
  const QJsonObject added = AlertTestRun::completed_message({}, now);
  EXPECT_DOUBLE_EQ(added["_data_ts"].toDouble(), now.toMSecsSinceEpoch() / 1000.0);
}

TEST_F(AlertTestRunTest, ValuesAreHtmlEscapedAndARuleFailureIsShownAsAProblem) {
  AlertTestInput in = input(R"({"zone": "<b>&"})");
  in.rule_text = R"({"rule": {"no_such_operator": [1]}})";
  const AlertTestResult result = AlertTestRun::run(in);
  EXPECT_EQ(result.template_outputs[2], "Zone &lt;b&gt;&amp;\n");
  EXPECT_TRUE(result.rule_output.startsWith("There is a problem:"))
      << result.rule_output.toStdString();
  // More than the bare heading is required, so the reason for the failure must follow it.
  EXPECT_GT(result.rule_output.size(), QString("There is a problem:").size());
}

TEST_F(AlertTestRunTest, ASampleOrARuleThatIsNotJsonStopsTheRun) {
  EXPECT_FALSE(AlertTestRun::run(input("{not json")).error.isEmpty());
  AlertTestInput in = input("{}");
  in.rule_text = "[1";
  const AlertTestResult result = AlertTestRun::run(in);
  EXPECT_FALSE(result.error.isEmpty());
  // The first template needs no data and would render, so its empty output shows that an
  // unreadable rule ends the run before any output is stored.
  EXPECT_TRUE(result.template_outputs[0].isEmpty());
}

}  // namespace
}  // namespace corvexa::eventbus
