// The vocabulary rules are written in: categories with their fallback, the
// repeated-event modes and what each uses, and the event types with their
// topics and default templates.

#include <gtest/gtest.h>

#include "eventbus/rules/alert_categories.h"
#include "eventbus/rules/alert_event_modes.h"
#include "eventbus/rules/event_types.h"

namespace corvexa::eventbus {
namespace {

// Both the empty key and an unknown one fall back to the notification entry, so a caller gets a
// usable label and icon for whatever a rule has stored.
TEST(AlertCategories, UnknownOrEmptyKeysShowAsNotification) {
  EXPECT_STREQ(alert_category("crisis").label, "Crisis");
  EXPECT_STREQ(alert_category("").key, "notification");
  EXPECT_STREQ(alert_category("nonsense").icon, "notification_FILL0_wght400_GRAD0_opsz48.svg");
  EXPECT_STREQ(alert_category("system").label, "Device alert");
  // Start and end pin the order and the comma form without repeating the whole list; "system" has
  // to stay last.
  EXPECT_TRUE(all_alert_types_text().startsWith("alert,crisis,emergency,"));
  EXPECT_TRUE(all_alert_types_text().endsWith(",zone_person_urgent,system"));
}

TEST(AlertEventModes, EachModeUsesItsTemplatesAndTimings) {
  // Mode 3 alerts at the beginning and the end. It needs the time-out but no frequency, as nothing
  // is repeated in between.
  const AlertEventModeInfo& end_mode = alert_event_mode(3);
  EXPECT_TRUE(template_in_use(end_mode, TemplateKind::BEGIN));
  EXPECT_FALSE(template_in_use(end_mode, TemplateKind::CONTINUE));
  EXPECT_TRUE(template_in_use(end_mode, TemplateKind::END));
  EXPECT_FALSE(end_mode.frequency);
  EXPECT_TRUE(end_mode.timeout);
  const AlertEventModeInfo& all = alert_event_mode(4);
  EXPECT_TRUE(all.continues && all.end && all.frequency && all.timeout);
  // Stored numbers run from 1 to 4. Values just outside either end, and a negative one, must give
  // the fallback mode instead of indexing past the table.
  for (int stored : {0, 5, -1})
    EXPECT_EQ(alert_event_mode(stored).mode, AlertEventMode::BEGINING_CONTINUE_ALERT) << stored;
  EXPECT_EQ(alert_event_modes().size(), 4) << "UNDEFINED is never offered";
}

TEST(EventTypes, TopicsTakeThePipelineAndTemplatesEndWithOneLineBreak) {
  QStringList keys;
  for (const EventType& type : event_types()) {
    keys << type.key;
    for (TemplateKind kind : template_kinds()) {
      const QString text = type.default_template(kind);
      // Exactly one line break at the end: a text without one fails the first half, a text ending
      // in a blank line the second.
      EXPECT_TRUE(text.endsWith('\n') && !text.endsWith("\n\n"))
          << type.key.toStdString() << " " << template_suffix(kind).toStdString();
    }
  }
  // Compared as a list, so the order of the types counts as well as their presence.
  EXPECT_EQ(keys, (QStringList{"objects_on_scene", "roi", "direction", "lc", "scene_loitering",
                               "roi_loitering", "scene_occupation", "roi_occupation", "system_cpu",
                               "system_cpu_temp", "system_pipeline_status"}));
  // The argument becomes the second path segment. Types that take no pipeline ignore it, as the
  // system_cpu check below shows.
  EXPECT_EQ(event_type("lc")->topic("entrance"),
            "pipelines/entrance/metric/detection.line_crossing.sum5s");
  EXPECT_EQ(event_type("system_cpu")->topic("entrance"), "statistics/cpu");
  EXPECT_FALSE(event_type("system_pipeline_status")->takes_pipeline());
  EXPECT_EQ(event_type("roi_loitering")->begin_template,
            event_type("roi_occupation")->begin_template);
  // Two breaks with one of them at the very end means a text of two lines.
  EXPECT_EQ(event_type("scene_occupation")->begin_template.count('\n'), 2);
  EXPECT_TRUE(event_type("system_cpu_temp")->begin_template.contains(QString::fromUtf8("°C!")));
  // An unknown key gives a null pointer, so callers must check before dereferencing; the lines
  // above may skip that because their keys are in the list.
  EXPECT_EQ(event_type("nothing"), nullptr);
}

}  // namespace
}  // namespace corvexa::eventbus

#include <QJsonDocument>
#include <QJsonObject>

#include "templating/message_template.h"

namespace corvexa::eventbus {
namespace {

QJsonObject sample_message(double value) {
  return QJsonDocument::fromJson(QStringLiteral(R"({"_data_ts": 1797600000.5, "_data": {
      "fields": {"val": %1},
      "tags": {"class_name": "person", "roi_name": "door", "lc_name": "gate",
               "source": "stream1", "source_name": "Front", "name": "entrance",
               "status": "stopped"}}})")
                                     .arg(value)
                                     .toUtf8())
      .object();
}

// The templates a new rule is given render on the messages their topics
// carry: no error, nothing of the markers left.
TEST(EventTypes, EveryDefaultTemplateRendersOnASampleMessage) {
  for (const EventType& type : event_types()) {
    for (TemplateKind kind : template_kinds()) {
      const auto result =
          templating::MessageTemplate::parse(type.default_template(kind)).render(sample_message(3));
      // Adds the type and kind to any failure reported below it in this pass, for example
      // "lc.beg", since the loop would otherwise hide which template failed.
      SCOPED_TRACE(type.key.toStdString() + "." + template_suffix(kind).toStdString());
      EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join("; ").toStdString();
      // A marker left in the text means a placeholder was not recognised, which need not show up
      // as an error.
      EXPECT_FALSE(result.text.contains("@!") || result.text.contains("!@"))
          << result.text.toStdString();
    }
  }
  // The temperature is printed as it came, with no digits added.
  EXPECT_EQ(templating::MessageTemplate::parse(event_type("system_cpu_temp")->begin_template)
                .render(sample_message(71.5))
                .text,
            QString::fromUtf8("Device reached a critical temperature 71.5°C!\n"));
  // Here the text shows 100 minus the value, with two decimals: 12.5 comes out as 87.50. A change
  // that prints the value directly would fail on this line.
  EXPECT_EQ(templating::MessageTemplate::parse(event_type("system_cpu")->begin_template)
                .render(sample_message(12.5))
                .text,
            "Device reached a critical CPU load of 87.50%!\n");
}

}  // namespace
}  // namespace corvexa::eventbus
