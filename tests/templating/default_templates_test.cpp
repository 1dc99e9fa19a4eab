// The default templates of every event type, rendered as the alert tester
// renders them (HTML escaping on) on messages shaped as the devices publish.

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "qstring_printer.h"
#include "templating/message_template.h"

using namespace corvexa::templating;

namespace {

// Messages of the event topics: the measured value under _data.fields, the
// labels under _data.tags, the timestamp beside _data.
const char* const SCENE_MESSAGE =
    R"({"_data": {"fields": {"val": 3}, "tags": {"class_name": "person", "source": "cam-1",
        "source_name": "Gate"}}, "_data_ts": 1718000000.25})";
// Feeds the three roi rows. Their templates read val and roi_name, so the class "car" does not
// show up in an expected text.
const char* const ROI_MESSAGE =
    R"({"_data": {"fields": {"val": 2}, "tags": {"class_name": "car", "roi_name": "Dock A",
        "source": "cam-2", "source_name": "Yard"}}, "_data_ts": 1718000001.5})";
// The value has more than two decimals, so "%.2f" has something to round: 12.3456 becomes 12.35.
const char* const LOITERING_MESSAGE =
    R"({"_data": {"fields": {"val": 12.3456}, "tags": {"class_name": "person",
        "roi_name": "Dock A", "source": "cam-2"}}, "_data_ts": 1718000002.0})";
// Neither the value nor the timestamp has a fraction. "%.2f" must accept the whole number and pad
// it, giving 7.00.
const char* const WHOLE_SECONDS_MESSAGE =
    R"({"_data": {"fields": {"val": 7}, "tags": {"class_name": "person", "roi_name": "Gate",
        "source": "cam-1"}}, "_data_ts": 1718000003})";
// The angle brackets in source_name make the escaping visible: the value comes out as "Gate
// &lt;north&gt;".
const char* const LINE_MESSAGE =
    R"({"_data": {"fields": {"val": 2}, "tags": {"lc_name": "Entry", "source": "cam-1",
        "source_name": "Gate <north>"}}, "_data_ts": 1718000004.1})";
// There is no "fields" object here and the tags are empty. The direction templates contain no
// expressions, so nothing is looked up and no lookup can fail.
const char* const DIRECTION_MESSAGE =
    R"({"_data": {"object": [{"analytics": [{"dirStatus": ["north"]}]}], "tags": {}},
        "_data_ts": 1718000005.0})";
const char* const CPU_MESSAGE =
    R"({"_data": {"fields": {"val": 12.5}, "tags": {"name": "idle"}}, "_data_ts": 1718000006})";
// Printed without a format, so the value appears in its shortest form, 71.5.
const char* const TEMPERATURE_MESSAGE =
    R"({"_data": {"fields": {"val": 71.5}, "tags": {"name": "TMP_CPU"}}, "_data_ts": 1718000007})";
// The templates read just the name. The wording "is not running" or "is running" is fixed text in
// each of them and does not follow the status tag or the value.
const char* const PIPELINE_MESSAGE =
    R"({"_data": {"fields": {"val": 0}, "tags": {"name": "people-counter", "status": "stopped"}},
        "_data_ts": 1718000008})";

// Used by both the roi_loitering and the roi_occupation rows, so a change here alters the expected
// text of both. The line breaks belong to the template and must survive rendering.
const char* const ROI_LOITERING_BEG =
    "Object(s) of class @!data[\"_data\"][\"tags\"][\"class_name\"]!@\n"
    "in region @!data[\"_data\"][\"tags\"][\"roi_name\"]!@\n"
    "for @!\"%.2f\"%(data[\"_data\"][\"fields\"][\"val\"])!@ sec.\n";
const char* const ROI_LOITERING_CON =
    "Still object(s) of class @!data[\"_data\"][\"tags\"][\"class_name\"]!@\n"
    "in region @!data[\"_data\"][\"tags\"][\"roi_name\"]!@\n"
    "for @!\"%.2f\"%(data[\"_data\"][\"fields\"][\"val\"])!@ sec.\n";
// Reads roi_name and no value, which is why the same text works with either of the two loitering
// messages.
const char* const ROI_LOITERING_END =
    "No objects in region @!data[\"_data\"][\"tags\"][\"roi_name\"]!@ for requested time.\n";

// The name also becomes part of the test's name, so it must be unique in the table and consist of
// letters, digits and underscores. The other strings are UTF-8, since some contain a degree sign.
struct DefaultCase {
  const char* name;  // event type and template kind
  const char* text;
  const char* message;
  const char* expected;
};

// Each event type has three rows: beg, con and end. An expression stands between "@!" and "!@";
// what lies outside is copied. In the first row the two spans give 3 and "person", hence "Detected
// 3 object(s) of class person on scene." Fixed text is not escaped, so "<YOUR DEFINED DIRECTION>"
// keeps its brackets although escaping is on. A "%" after a span, as in the CPU rows, is plain
// text too. The system_cpu_temp_end row brings its own message, with a whole number and no
// timestamp.
const DefaultCase DEFAULT_CASES[] = {
    {"objects_on_scene_beg",
     "Detected @!data[\"_data\"][\"fields\"][\"val\"]!@ object(s) of class "
     "@!data[\"_data\"][\"tags\"][\"class_name\"]!@ on scene.\n",
     SCENE_MESSAGE, "Detected 3 object(s) of class person on scene.\n"},
    {"objects_on_scene_con",
     "Still @!data[\"_data\"][\"fields\"][\"val\"]!@ object(s) of class "
     "@!data[\"_data\"][\"tags\"][\"class_name\"]!@ on scene.\n",
     SCENE_MESSAGE, "Still 3 object(s) of class person on scene.\n"},
    {"objects_on_scene_end", "No objects on scene.\n", SCENE_MESSAGE, "No objects on scene.\n"},
    {"roi_beg",
     "Detected @!data[\"_data\"][\"fields\"][\"val\"]!@ object(s) in region "
     "@!data[\"_data\"][\"tags\"][\"roi_name\"]!@.\n",
     ROI_MESSAGE, "Detected 2 object(s) in region Dock A.\n"},
    {"roi_con",
     "Still @!data[\"_data\"][\"fields\"][\"val\"]!@ object(s) in region "
     "@!data[\"_data\"][\"tags\"][\"roi_name\"]!@.\n",
     ROI_MESSAGE, "Still 2 object(s) in region Dock A.\n"},
    {"roi_end", "No objects in region @!data[\"_data\"][\"tags\"][\"roi_name\"]!@.\n", ROI_MESSAGE,
     "No objects in region Dock A.\n"},
    {"direction_beg", "Object is heading to <YOUR DEFINED DIRECTION>.\n", DIRECTION_MESSAGE,
     "Object is heading to <YOUR DEFINED DIRECTION>.\n"},
    {"direction_con", "Object is heading to <YOUR DEFINED DIRECTION>.\n", DIRECTION_MESSAGE,
     "Object is heading to <YOUR DEFINED DIRECTION>.\n"},
    {"direction_end", "No object is heading to <YOUR DEFINED DIRECTION>.\n", DIRECTION_MESSAGE,
     "No object is heading to <YOUR DEFINED DIRECTION>.\n"},
    {"lc_beg",
     "Line @!data[\"_data\"][\"tags\"][\"lc_name\"]!@ on "
     "@!data[\"_data\"][\"tags\"][\"source_name\"]!@ was crossed!.\n",
     LINE_MESSAGE, "Line Entry on Gate &lt;north&gt; was crossed!.\n"},
    {"lc_con",
     "Line @!data[\"_data\"][\"tags\"][\"lc_name\"]!@ on "
     "@!data[\"_data\"][\"tags\"][\"source_name\"]!@ is still being crossed!.\n",
     LINE_MESSAGE, "Line Entry on Gate &lt;north&gt; is still being crossed!.\n"},
    {"lc_end",
     "No more objects are crossing line on @!data[\"_data\"][\"tags\"][\"source_name\"]!@.\n",
     LINE_MESSAGE, "No more objects are crossing line on Gate &lt;north&gt;.\n"},
    {"scene_loitering_beg",
     "Object(s) of class @!data[\"_data\"][\"tags\"][\"class_name\"]!@ on scene for "
     "@!\"%.2f\"%(data[\"_data\"][\"fields\"][\"val\"])!@ sec.\n",
     LOITERING_MESSAGE, "Object(s) of class person on scene for 12.35 sec.\n"},
    {"scene_loitering_con",
     "Still object(s) of class @!data[\"_data\"][\"tags\"][\"class_name\"]!@ on scene for "
     "@!\"%.2f\"%(data[\"_data\"][\"fields\"][\"val\"])!@ sec.\n",
     WHOLE_SECONDS_MESSAGE, "Still object(s) of class person on scene for 7.00 sec.\n"},
    {"scene_loitering_end", "No objects on scene for requested time.\n", LOITERING_MESSAGE,
     "No objects on scene for requested time.\n"},
    {"roi_loitering_beg", ROI_LOITERING_BEG, LOITERING_MESSAGE,
     "Object(s) of class person\nin region Dock A\nfor 12.35 sec.\n"},
    {"roi_loitering_con", ROI_LOITERING_CON, WHOLE_SECONDS_MESSAGE,
     "Still object(s) of class person\nin region Gate\nfor 7.00 sec.\n"},
    {"roi_loitering_end", ROI_LOITERING_END, LOITERING_MESSAGE,
     "No objects in region Dock A for requested time.\n"},
    {"roi_occupation_beg", ROI_LOITERING_BEG, WHOLE_SECONDS_MESSAGE,
     "Object(s) of class person\nin region Gate\nfor 7.00 sec.\n"},
    {"roi_occupation_con", ROI_LOITERING_CON, LOITERING_MESSAGE,
     "Still object(s) of class person\nin region Dock A\nfor 12.35 sec.\n"},
    {"roi_occupation_end", ROI_LOITERING_END, WHOLE_SECONDS_MESSAGE,
     "No objects in region Gate for requested time.\n"},
    {"scene_occupation_beg",
     "Object(s) of class @!data[\"_data\"][\"tags\"][\"class_name\"]!@\n"
     "on scene for @!\"%.2f\"%(data[\"_data\"][\"fields\"][\"val\"])!@ sec.\n",
     LOITERING_MESSAGE, "Object(s) of class person\non scene for 12.35 sec.\n"},
    {"scene_occupation_con",
     "Still object(s) of class @!data[\"_data\"][\"tags\"][\"class_name\"]!@\n"
     "on scene for @!\"%.2f\"%(data[\"_data\"][\"fields\"][\"val\"])!@ sec.\n",
     WHOLE_SECONDS_MESSAGE, "Still object(s) of class person\non scene for 7.00 sec.\n"},
    {"scene_occupation_end", "No objects on scene for requested time.\n", WHOLE_SECONDS_MESSAGE,
     "No objects on scene for requested time.\n"},
    {"system_cpu_beg",
     "Device reached a critical CPU load of "
     "@!\"%.2f\"%(100-data[\"_data\"][\"fields\"][\"val\"])!@%!\n",
     CPU_MESSAGE, "Device reached a critical CPU load of 87.50%!\n"},
    {"system_cpu_con",
     "Device is still at critical CPU load of "
     "@!\"%.2f\"%(100-data[\"_data\"][\"fields\"][\"val\"])!@%!\n",
     CPU_MESSAGE, "Device is still at critical CPU load of 87.50%!\n"},
    {"system_cpu_end", "Device CPU load is OK.\n", CPU_MESSAGE, "Device CPU load is OK.\n"},
    {"system_cpu_temp_beg",
     "Device reached a critical temperature @!data[\"_data\"][\"fields\"][\"val\"]!@°C!\n",
     TEMPERATURE_MESSAGE, "Device reached a critical temperature 71.5°C!\n"},
    {"system_cpu_temp_con",
     "Device is still overheated at @!data[\"_data\"][\"fields\"][\"val\"]!@°C!\n",
     TEMPERATURE_MESSAGE, "Device is still overheated at 71.5°C!\n"},
    {"system_cpu_temp_end",
     "Device temperature is OK @!data[\"_data\"][\"fields\"][\"val\"]!@°C.\n",
     R"({"_data": {"fields": {"val": 64}, "tags": {"name": "TMP_CPU"}}})",
     "Device temperature is OK 64°C.\n"},
    {"system_pipeline_status_beg",
     "Pipeline @!data[\"_data\"][\"tags\"][\"name\"]!@ is not running!\n", PIPELINE_MESSAGE,
     "Pipeline people-counter is not running!\n"},
    {"system_pipeline_status_con",
     "Pipeline @!data[\"_data\"][\"tags\"][\"name\"]!@ is still not running!\n", PIPELINE_MESSAGE,
     "Pipeline people-counter is still not running!\n"},
    {"system_pipeline_status_end", "Pipeline @!data[\"_data\"][\"tags\"][\"name\"]!@ is running.\n",
     PIPELINE_MESSAGE, "Pipeline people-counter is running.\n"},
};

class DefaultTemplateTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultTemplateTest, RendersTheSampleMessage) {
  const DefaultCase& row = GetParam();
  QJsonParseError parse_error;
  const QJsonDocument message = QJsonDocument::fromJson(row.message, &parse_error);
  // Stops at a malformed sample. Otherwise an empty object would be rendered and the failure would
  // look like a missing key in the template.
  ASSERT_EQ(parse_error.error, QJsonParseError::NoError) << parse_error.errorString().toStdString();
  // The row's text is decoded as UTF-8, so the two bytes of the degree sign become one character.
  const MessageTemplate parsed = MessageTemplate::parse(QString::fromUtf8(row.text));
  // These warnings come from the template text alone, before a message is involved, so a default
  // template must parse without one.
  EXPECT_TRUE(parsed.warnings().isEmpty()) << parsed.warnings().join("\n").toStdString();
  // Escaping applies to the substituted values; of the samples used here, the line crossing
  // message is the one whose output it changes.
  const RenderResult result = parsed.render(message.object(), RenderOptions{.escape_html = true});
  EXPECT_EQ(result.text, QString::fromUtf8(row.expected));
  // A failed expression would already spoil the text compared above; this check adds the list of
  // errors to the test output.
  EXPECT_TRUE(result.ok()) << result.errors.join("\n").toStdString();
}

// Names the tests after the rows, for example
// EventTypes/DefaultTemplateTest.RendersTheSampleMessage/roi_beg, so a failure points straight at
// its event type and template kind.
INSTANTIATE_TEST_SUITE_P(EventTypes, DefaultTemplateTest, ::testing::ValuesIn(DEFAULT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
