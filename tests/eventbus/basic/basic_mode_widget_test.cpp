// The basic-mode builder driven through its widgets over a filled cache.

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "basic_mode_test_support.h"
#include "eventbus/basic/item_choice_part.h"
#include "eventbus/basic/pipeline_choice_part.h"
#include "eventbus/basic/quantity_range_part.h"
#include "eventbus/basic/single_threshold_part.h"

namespace corvexa::eventbus::test {
namespace {

using Picks = QList<QPair<PartKind, QStringList>>;

struct Quantity {
  int v_type = -1;  // -1 leaves the page's initial state
  QString min_op, min, max_op, max;
};

Quantity q(int v_type, const QString& min_op, const QString& min, const QString& max_op = {},
           const QString& max = {}) {
  return {v_type, min_op, min, max_op, max};
}

struct RuleCase {
  const char* name;
  const char* event_type;
  const char* pipeline;
  Picks picks;
  Quantity quantity;
  const char* topic;
  const char* rule;
};

void set_quantity(BasicPage* page, const Quantity& quantity) {
  if (quantity.v_type < 0) return;
  for (BasicPart* part : page->parts()) {
    if (auto* range = qobject_cast<QuantityRangePart*>(part)) {
      range->set_value_type(static_cast<QuantityRangePart::ValueType>(quantity.v_type));
      if (!quantity.min_op.isEmpty()) range->min_operand()->setCurrentText(quantity.min_op);
      if (!quantity.max_op.isEmpty()) range->max_operand()->setCurrentText(quantity.max_op);
      range->min_value()->setText(quantity.min);
      range->max_value()->setText(quantity.max);
    } else if (auto* threshold = qobject_cast<SingleThresholdPart*>(part)) {
      threshold->operand()->setCurrentText(quantity.min_op);
      threshold->value()->setText(quantity.min);
    }
  }
}

class BasicModeRules : public ::testing::TestWithParam<RuleCase> {
protected:
  BasicModeCache cache_;
};

TEST_P(BasicModeRules, ChoicesGiveTopicAndRuleAndSurviveARestore) {
  const RuleCase& row = GetParam();
  auto builder = cache_.builder();
  BasicPage* page = open_page(*builder, row.event_type, row.pipeline);
  ASSERT_NE(page, nullptr);
  for (const auto& [kind, labels] : row.picks) {
    ASSERT_NE(page->choice_part(kind), nullptr);
    pick(page->choice_part(kind), labels);
  }
  set_quantity(page, row.quantity);

  EXPECT_EQ(builder->topic(), row.topic);
  EXPECT_EQ(compact(builder->rule()), compact(json(row.rule)));
  EXPECT_EQ(builder->warnings(), QStringList{});

  const QJsonObject saved = builder->serialize();
  EXPECT_EQ(saved.value("widget").toString(), row.event_type);
  EXPECT_EQ(saved.value("widget_text").toArray().toVariantList().size(), builder->text().size());
  auto restored = cache_.builder();
  restored->deserialize(saved);
  settle();
  ASSERT_NE(restored->current_page(), nullptr);
  EXPECT_EQ(compact(restored->serialize()), compact(saved));
  EXPECT_EQ(compact(restored->rule()), compact(builder->rule()));
  EXPECT_EQ(restored->text(), builder->text());
  EXPECT_EQ(restored->topic(), builder->topic());
}

const char* const ROI_TOPIC = "pipelines/p1/metric/detection.objects_in_roi.max5s";

INSTANTIATE_TEST_SUITE_P(
    EventTypes, BasicModeRules,
    ::testing::Values(
        RuleCase{"roi_any_region_any_number", "roi", "p1", {}, {}, ROI_TOPIC, "{}"},
        RuleCase{"roi_two_regions_or",
                 "roi",
                 "p1",
                 {{PartKind::REGIONS, {"door", "gate"}}},
                 {},
                 ROI_TOPIC,
                 R"({"or": [{"==": [{"var": "_data.tags.roi_name"}, "door"]},
                            {"==": [{"var": "_data.tags.roi_name"}, "gate"]}]})"},
        RuleCase{"roi_two_regions_and_exact_value",
                 "roi",
                 "p1",
                 {{PartKind::REGIONS, {"door", "gate"}}},
                 q(1, "", "3"),
                 ROI_TOPIC,
                 R"({"and": [{"or": [{"==": [{"var": "_data.tags.roi_name"}, "door"]},
                                     {"==": [{"var": "_data.tags.roi_name"}, "gate"]}]},
                             {"==": [{"var": "_data.fields.val"}, "3"]}]})"},
        RuleCase{"roi_any_region_range_without_max",
                 "roi",
                 "p1",
                 {},
                 q(2, ">", "2"),
                 ROI_TOPIC,
                 R"({">": [{"var": "_data.fields.val"}, "2"]})"},
        RuleCase{"roi_one_region_range_with_stored_strict_operators",
                 "roi",
                 "p1",
                 {{PartKind::REGIONS, {"yard"}}},
                 q(2, ">", "1", "<", "9"),
                 ROI_TOPIC,
                 R"({"and": [{"==": [{"var": "_data.tags.roi_name"}, "yard"]},
                             {"and": [{">": [{"var": "_data.fields.val"}, "1"]},
                                      {"<": [{"var": "_data.fields.val"}, "9"]}]}]})"},
        RuleCase{"lc_one_line_range",
                 "lc",
                 "p1",
                 {{PartKind::LINES, {"entry"}}},
                 q(2, ">=", "1", "<=", "5"),
                 "pipelines/p1/metric/detection.line_crossing.sum5s",
                 R"({"and": [{"==": [{"var": "_data.tags.lc_name"}, "entry"]},
                             {"and": [{">=": [{"var": "_data.fields.val"}, "1"]},
                                      {"<=": [{"var": "_data.fields.val"}, "5"]}]}]})"},
        RuleCase{"objects_on_scene_stream_by_id_then_class",
                 "objects_on_scene",
                 "p1",
                 {{PartKind::STREAMS, {"Front door"}}, {PartKind::CLASSES, {"car"}}},
                 {},
                 "pipelines/p1/metric/detection.objects_on_scene.max5s",
                 R"({"and": [{"==": [{"var": "_data.tags.source"}, "stream1"]},
                             {"==": [{"var": "_data.tags.class_name"}, "car"]}]})"},
        RuleCase{"direction_streams_before_directions",
                 "direction",
                 "p1",
                 {{PartKind::STREAMS, {"stream2"}}, {PartKind::DIRECTIONS, {"north"}}},
                 {},
                 "pipelines/p1/detection",
                 R"({"and": [{"==": [{"var": "_data.tags.source"}, "stream2"]},
                             {"some": [{"var": "_data.object"},
                                       {"some": [{"var": "analytics"},
                                                 {"in": ["north", {"var": "dirStatus"}]}]}]}]})"},
        RuleCase{"roi_loitering_region_class_in_region_seconds",
                 "roi_loitering",
                 "p1",
                 {{PartKind::REGIONS, {"door"}}, {PartKind::CLASSES_IN_REGIONS, {"person"}}},
                 q(2, ">=", "2.5"),
                 "pipelines/p1/metric/detection.roi_loitering.5s",
                 R"({"and": [{"==": [{"var": "_data.tags.roi_name"}, "door"]},
                             {"==": [{"var": "_data.tags.class_name"}, "person"]},
                             {">=": [{"var": "_data.fields.val"}, "2.5"]}]})"},
        RuleCase{"system_cpu_load_at_least_90_is_idle_at_most_10",
                 "system_cpu",
                 "",
                 {},
                 q(0, ">=", "90"),
                 "statistics/cpu",
                 R"({"and": [{"==": [{"var": "_data.tags.name"}, "idle"]},
                             {"<=": [{"var": "_data.fields.val"}, "10"]}]})"},
        RuleCase{"system_cpu_defaults",
                 "system_cpu",
                 "",
                 {},
                 {},
                 "statistics/cpu",
                 R"({"and": [{"==": [{"var": "_data.tags.name"}, "idle"]},
                             {"<": [{"var": "_data.fields.val"}, "20"]}]})"},
        RuleCase{"system_cpu_temp_defaults",
                 "system_cpu_temp",
                 "",
                 {},
                 {},
                 "statistics/tegrastats",
                 R"({"and": [{"==": [{"var": "_data.tags.name"}, "TMP_CPU"]},
                             {">": [{"var": "_data.fields.val"}, "70"]}]})"},
        RuleCase{"system_pipeline_status",
                 "system_pipeline_status",
                 "p2",
                 {},
                 {},
                 "statistics/status",
                 R"({"and": [{"==": [{"var": "_data.tags.name"}, "p2"]},
                             {"!=": [{"var": "_data.tags.status"}, "running"]}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

class BasicModeWidgetTest : public ::testing::Test {
protected:
  BasicModeCache cache_;
  std::unique_ptr<BasicModeWidget> builder_ = cache_.builder();
};

TEST_F(BasicModeWidgetTest, WithoutAPageThereIsNothingButTheWarning) {
  EXPECT_EQ(builder_->warnings(), QStringList{"No event configuration selected!"});
  EXPECT_EQ(builder_->topic(), "");
  EXPECT_EQ(builder_->rule(), QJsonObject{});
  EXPECT_EQ(builder_->text(), QStringList{});
  EXPECT_EQ(builder_->template_text("beg"), "");
}

TEST_F(BasicModeWidgetTest, ChoicesComeFromTheDeviceSectionsOnly) {
  BasicPage* page = open_page(*builder_, "objects_on_scene", "p1");
  EXPECT_EQ(labels(page->choice_part(PartKind::STREAMS)), (QStringList{"Front door", "stream2"}));
  EXPECT_EQ(page->choice_part(PartKind::STREAMS)->items().at(0).id, "stream1");
  EXPECT_EQ(labels(page->choice_part(PartKind::CLASSES)), (QStringList{"person", "bag", "car"}));
  EXPECT_EQ(page->choice_part(PartKind::CLASSES)->status()->text(),
            "Objects of primary detector configured in p1.");
  page = open_page(*builder_, "roi", "p1");
  EXPECT_EQ(labels(page->choice_part(PartKind::REGIONS)), (QStringList{"door", "gate", "yard"}));
  EXPECT_FALSE(page->choice_part(PartKind::REGIONS)->status()->is_warning());
  page = open_page(*builder_, "direction", "p1");
  EXPECT_EQ(labels(page->choice_part(PartKind::DIRECTIONS)), (QStringList{"north", "south"}));
}

TEST_F(BasicModeWidgetTest, ClassesAllowedInRegionsMergeInFirstSeenOrder) {
  BasicPage* page = open_page(*builder_, "roi_occupation", "p1");
  ItemChoicePart* classes = page->choice_part(PartKind::CLASSES_IN_REGIONS);
  // "Any" region: door and gate allow car;person, yard allows bag.
  EXPECT_EQ(labels(classes), (QStringList{"car", "person", "bag"}));
  pick(page->choice_part(PartKind::REGIONS), {"yard", "gate"});
  EXPECT_EQ(labels(classes), (QStringList{"car", "person", "bag"}));
  pick(page->choice_part(PartKind::REGIONS), {"yard"});
  EXPECT_EQ(labels(classes), QStringList{"bag"});
  EXPECT_EQ(classes->status()->text(),
            "Objects of primary detector loaded from p1 and rois ['yard'].");
  EXPECT_FALSE(classes->status()->is_warning());
}

TEST_F(BasicModeWidgetTest, MinusOneAllowsEveryLabel) {
  BasicPage* page = open_page(*builder_, "roi_loitering", "p2");
  EXPECT_EQ(labels(page->choice_part(PartKind::CLASSES_IN_REGIONS)),
            (QStringList{"person", "bag", "car"}));
}

TEST_F(BasicModeWidgetTest, PipelineWithoutAnalyticsOrLabelsShowsEmptyChoicesAndWarns) {
  BasicPage* page = open_page(*builder_, "roi", "p3");
  EXPECT_TRUE(page->choice_part(PartKind::REGIONS)->boxes().isEmpty());
  EXPECT_EQ(builder_->warnings(),
            QStringList{"Regions of interest (ROIs): There are no ROIs configured in p3."});
  page = open_page(*builder_, "objects_on_scene", "p3");
  EXPECT_EQ(builder_->warnings(),
            (QStringList{"Streams: There are no streams used in p3.",
                         "Objects: It looks like the p3 is not configured correctly!"}));
  page = open_page(*builder_, "roi_loitering", "p3");
  EXPECT_EQ(page->choice_part(PartKind::CLASSES_IN_REGIONS)->status()->text(),
            "There are no ROIs configured in p3.");
  page = open_page(*builder_, "lc", "p3");
  EXPECT_EQ(builder_->warnings(), QStringList{"Line crossing: There are no LCs configured in p3."});
}

TEST_F(BasicModeWidgetTest, PagesWarnUntilChosenAndWhileAValueIsMissing) {
  open_page(*builder_, "roi_loitering");
  EXPECT_EQ(builder_->warnings(), (QStringList{"Pipelines: Some pipeline must be selected",
                                               "Regions of interest (ROIs): ROIs not loaded",
                                               "Objects in (ROIs): Objects not loaded."}));

  BasicPage* page = open_page(*builder_, "roi", "p1");
  auto* quantity = qobject_cast<QuantityRangePart*>(page->parts().last());
  quantity->set_value_type(QuantityRangePart::RANGE);
  EXPECT_EQ(builder_->warnings(), QStringList{"Quantity: Value must be defined"});
  QTest::keyClicks(quantity->min_value(), "4");
  EXPECT_EQ(builder_->warnings(), QStringList{});

  page = open_page(*builder_, "system_cpu_temp");
  auto* threshold = qobject_cast<SingleThresholdPart*>(page->parts().last());
  threshold->value()->selectAll();
  QTest::keyClick(threshold->value(), Qt::Key_Delete);
  EXPECT_EQ(builder_->warnings(), QStringList{"Quantity: Value must be defined"});
}

TEST_F(BasicModeWidgetTest, NumberFieldsTakeWholeNumbersOrDecimals) {
  auto* count = qobject_cast<QuantityRangePart*>(open_page(*builder_, "roi", "p1")->parts().last());
  count->set_value_type(QuantityRangePart::EXACT_VALUE);
  QTest::keyClicks(count->min_value(), "1.5x");
  EXPECT_EQ(count->min_value()->text(), "15");
  auto* time = qobject_cast<QuantityRangePart*>(
      open_page(*builder_, "scene_loitering", "p1")->parts().last());
  time->set_value_type(QuantityRangePart::EXACT_VALUE);
  QTest::keyClicks(time->min_value(), "1.5.2");
  EXPECT_EQ(time->min_value()->text(), "1.52");
}

TEST_F(BasicModeWidgetTest, SummaryNamesTheChoicesSorted) {
  BasicPage* page = open_page(*builder_, "objects_on_scene", "p1");
  pick(page->choice_part(PartKind::CLASSES), {"person", "car"});
  EXPECT_EQ(builder_->text(), (QStringList{"Objects on scene", "Pipelines: p1", "Streams: Any",
                                           "Objects: car,person", "Number of objects is any "}));
  set_quantity(page, q(2, ">=", "1", "<", "4"));
  EXPECT_EQ(builder_->text().last(), "Number of objects from >= 1 , to < 4 ");
  open_page(*builder_, "system_cpu");
  EXPECT_EQ(builder_->text(), (QStringList{"System - cpu", "CPU load > 80 %"}));
  EXPECT_EQ(builder_->template_text("end"), "Device CPU load is OK.\n");
}

TEST_F(BasicModeWidgetTest, UnusableDataShowsTheEmptyPage) {
  open_page(*builder_, "roi", "p1");
  for (const char* data :
       {R"({})", R"({"widget": "unknown", "widget_data": {}})", R"({"widget": "roi"})"}) {
    builder_->show_page("roi");
    builder_->deserialize(json(data));
    EXPECT_EQ(builder_->current_page(), nullptr) << data;
    EXPECT_EQ(builder_->warnings(), QStringList{"No event configuration selected!"}) << data;
  }
}

TEST_F(BasicModeWidgetTest, RestoringAMissingMemberKeepsThatPartsState) {
  builder_->deserialize(
      json(R"({"widget": "roi", "widget_data": {"pipelines": {"selected": "p1"}}})"));
  settle();
  EXPECT_EQ(builder_->topic(), ROI_TOPIC);
  EXPECT_EQ(builder_->text(),
            (QStringList{"Region of interest", "Pipelines: p1", "Regions of interest (ROIs): Any",
                         "Number of objects is any "}));
}

}  // namespace
}  // namespace corvexa::eventbus::test
