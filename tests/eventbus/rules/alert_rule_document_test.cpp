// Rule documents: the defaults of missing keys, the text a new rule is
// written as, a message-type edit that keeps the stored order, the settings
// tab's rewrite in the fixed order, and texts that are no rule.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "eventbus/rules/alert_rule_document.h"
#include "eventbus/rules/ordered_json.h"

namespace corvexa::eventbus {
namespace {

// Parses a text that is expected to be a rule. On failure it records the parser's message and
// returns a document of default fields, so the calling test can go on without reading an empty
// optional.
AlertRuleDocument parsed(const QByteArray& text) {
  QString error;
  const auto document = AlertRuleDocument::parse(text, &error);
  EXPECT_TRUE(document) << error.toStdString();
  return document.value_or(AlertRuleDocument::from_fields({}));
}

TEST(AlertRuleDocument, MissingKeysReadAsTheirDefaults) {
  // A title alone is enough for a valid rule. Readers get a usable value for each absent key below
  // and need no check of their own.
  const AlertRuleDocument document = parsed(R"({"title": "Gate"})");
  EXPECT_EQ(document.topic(), "");
  EXPECT_EQ(document.rule(), QJsonValue(QJsonObject{}));
  EXPECT_EQ(document.type_spec(), "notification");
  EXPECT_FALSE(document.per_pipeline());
  EXPECT_EQ(document.event_mode(), 2);
  // A missing key reads as one entry of 600. That is not the same as the empty list written for a
  // new rule further down.
  EXPECT_EQ(document.frequency(), QList<int>{600});
  EXPECT_EQ(document.timeout(), 60);
  EXPECT_TRUE(document.enabled());
  EXPECT_FALSE(document.gui_basic_mode());
  EXPECT_FALSE(document.gui_basic_mode_data());
  EXPECT_TRUE(document.schedule().isEmpty());
  EXPECT_EQ(document.message_type(TemplateKind::END), "text");
}

TEST(AlertRuleDocument, AnOlderRulesKeyIsReadAndTheNextRewriteStoresItAsRule) {
  const AlertRuleDocument document =
      parsed(R"({"topic": "t", "rules": {"==": [1, 1]}, "frequency": [600, 1200]})");
  // The content stored under "rules" is reached through rule(), so callers need not know which key
  // the text used.
  EXPECT_EQ(document.rule().toObject().keys(), QStringList{"=="});
  EXPECT_EQ(document.frequency(), (QList<int>{600, 1200}));
  // Taking the fields and building a new document is what moves the key. Reading alone leaves the
  // stored text's keys as they are.
  const AlertRuleDocument rewritten = AlertRuleDocument::from_fields(document.fields());
  EXPECT_FALSE(rewritten.keys().contains("rules"));
  EXPECT_EQ(rewritten.value("rule"), document.rule());
}

TEST(AlertRuleDocument, ANewRuleIsWrittenInItsOrderIndentedByFourWithEscapes) {
  // An operator with a nested object and a plain string in its list, so the expected text shows
  // the indentation at each depth.
  const QJsonObject rule{{"==", QJsonArray{QJsonObject{{"var", "_data.tags.roi_name"}}, "door"}}};
  const AlertRuleDocument document =
      AlertRuleDocument::new_rule(QString::fromUtf8("Zóna"), "zone_person", rule,
                                  "pipelines/p1/detection", true, QJsonObject{{"widget", "roi"}});
  EXPECT_EQ(document.to_text(),
            "{\n"
            "    \"topic\": \"pipelines/p1/detection\",\n"
            "    \"rule\": {\n"
            "        \"==\": [\n"
            "            {\n"
            "                \"var\": \"_data.tags.roi_name\"\n"
            "            },\n"
            "            \"door\"\n"
            "        ]\n"
            "    },\n"
            "    \"type_spec\": \"zone_person\",\n"
            "    \"title\": \"Z\\u00f3na\",\n"
            "    \"per_pipeline\": false,\n"
            "    \"event_mode\": 2,\n"
            "    \"frequency\": [],\n"
            "    \"timeout\": 60,\n"
            "    \"user_tags\": {},\n"
            "    \"enabled\": true,\n"
            "    \"gui_basic_mode\": true,\n"
            "    \"gui_basic_mode_data\": {\n"
            "        \"widget\": \"roi\"\n"
            "    }\n"
            "}");
  // Basic data is passed in here too, but the flag before it is false, so it is left out.
  const AlertRuleDocument expert =
      AlertRuleDocument::new_rule("x", "info", QJsonObject{}, "", false, QJsonObject{{"a", 1}});
  EXPECT_FALSE(expert.keys().contains("gui_basic_mode_data")) << "only a basic-mode rule has it";
  // Reading the text back turns the escape into the letter again.
  EXPECT_EQ(parsed(document.to_text()).title(), QString::fromUtf8("Zóna"));
}

TEST(AlertRuleDocument, AMessageTypeEditKeepsEveryKeyWhereItWas) {
  AlertRuleDocument document =
      parsed(R"({"gui_desc": "Example", "topic": "t", "con_type": "text", "title": "T"})");
  // The existing con_type changes its value in third place. The absent beg_type is added at the
  // end, and gui_desc, which the settings rewrite would drop, survives.
  document.set_message_type(TemplateKind::CONTINUE, "video");
  document.set_message_type(TemplateKind::BEGIN, "pipelinevideo");
  EXPECT_EQ(document.keys(), (QStringList{"gui_desc", "topic", "con_type", "title", "beg_type"}));
  EXPECT_EQ(document.message_type(TemplateKind::CONTINUE), "video");
  EXPECT_EQ(document.message_type(TemplateKind::BEGIN), "pipelinevideo");
}

TEST(AlertRuleDocument, TheSettingsRewriteUsesTheTableOrderAndDropsOtherKeys) {
  // The stored order differs from the table's, and gui_desc is not among the fields, so both
  // effects of the rewrite can be seen.
  AlertRuleDocument stored = parsed(R"({"enabled": false, "gui_desc": "x", "topic": "t"})");
  AlertRuleFields fields = stored.fields();
  // Three keys went in and fourteen come out: the fields carry defaults for the absent ones, and
  // the rewrite stores them.
  EXPECT_EQ(AlertRuleDocument::from_fields(fields).keys(),
            (QStringList{"topic", "rule", "type_spec", "title", "per_pipeline", "event_mode",
                         "frequency", "timeout", "user_tags", "enabled", "gui_basic_mode",
                         "beg_type", "con_type", "end_type"}))
      << "no schedule when empty, no basic data when none";
  fields.schedule = QJsonObject{{"weekdays", QJsonArray{0, 4}}};
  fields.gui_basic_mode_data = QJsonObject{{"widget", "lc"}};
  const QStringList keys = AlertRuleDocument::from_fields(fields).keys();
  // Both optional keys have a fixed place right after gui_basic_mode and are not appended at the
  // end.
  EXPECT_EQ(keys.indexOf("gui_basic_mode_data"), keys.indexOf("gui_basic_mode") + 1);
  EXPECT_EQ(keys.indexOf("schedule"), keys.indexOf("gui_basic_mode_data") + 1);
  // The stored false must come through the rewrite, as a lost value would read as the default
  // true.
  EXPECT_FALSE(AlertRuleDocument::from_fields(fields).enabled());
}

TEST(AlertRuleDocument, TextsThatAreNoRuleSayWhy) {
  // A text cut off in the middle, valid JSON that is no object, and no text at all. Each must give
  // no document and a reason to show.
  for (const QByteArray& text :
       {QByteArray("{\"topic\": "), QByteArray("[1, 2]"), QByteArray("")}) {
    QString error;
    EXPECT_FALSE(AlertRuleDocument::parse(text, &error)) << text.toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
}

// The repeated "b" is listed once, at its first place. The second key has an escaped quote and a
// comma inside, so a scan that ignored string limits would split it, and the braces in its value
// must not count as nesting.
TEST(OrderedJson, TopLevelKeysIgnoreNestedKeysAndStringContents) {
  const QByteArray text =
      R"({"b": {"x": 1, "y": [{"z": 2}]}, "a, \"q\"": "{not: a key}", "c": [1, {"d": 3}], "b": 2})";
  EXPECT_EQ(top_level_keys(text), (QStringList{"b", "a, \"q\"", "c"}));
  EXPECT_EQ(top_level_keys("{}"), QStringList{});
}

}  // namespace
}  // namespace corvexa::eventbus
