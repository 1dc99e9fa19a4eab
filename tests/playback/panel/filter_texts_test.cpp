// What the search filters show for store names: tile colours by group,
// display names, and which names of a metric listing are asked for.

#include <gtest/gtest.h>

#include "playback/panel/filter_texts.h"
#include "support/log_capture.h"

using namespace corvexa::playback;

namespace {

// A metric or label name, and the exact colour string its tile is expected to have while selected.
struct ColorCase {
  const char* metric_type;
  const char* color;
};

// Found by GoogleTest through the struct's namespace. Without it a failing case would be printed
// as raw bytes, here two pointer values.
void PrintTo(const ColorCase& c, std::ostream* os) { *os << '"' << c.metric_type << '"'; }

class TileColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(TileColorTest, SelectedTileTakesItsGroupColour) {
  EXPECT_EQ(filter_tile_color(GetParam().metric_type), QString(GetParam().color));
}

// "DETECTION.anything_new" shows that the detection prefix ignores case and covers names nobody
// listed, while "detectionless_val" shows that the dot belongs to the prefix.
INSTANTIATE_TEST_SUITE_P(
    PanelColorGroups, TileColorTest,
    ::testing::Values(
        ColorCase{"detection.line_crossing.sum5s_val", "rgb(54,128,45)"},
        ColorCase{"DETECTION.anything_new", "rgb(54,128,45)"},
        ColorCase{"class_name", "rgb(54,128,45)"}, ColorCase{"roi_name", "rgb(54,128,45)"},
        ColorCase{"alert_val", "rgb(168,54,45)"}, ColorCase{"_type_spec", "rgb(168,54,45)"},
        ColorCase{"pipeline.fps_val", "rgb(34,34,34)"},
        ColorCase{"pipeline.tampering_checks_val", "rgb(34,34,34)"},
        // Listed nowhere: the neutral group, not detection.
        ColorCase{"lc_name", "rgb(94,94,94)"}, ColorCase{"source", "rgb(94,94,94)"},
        ColorCase{"detectionless_val", "rgb(94,94,94)"}, ColorCase{"", "rgb(94,94,94)"}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a case name, and each name must
      // be unique. The index provides the uniqueness and keeps the empty metric type nameable: it
      // is case 11 and becomes "case_11_".
      std::string name = info.param.metric_type;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return "case_" + std::to_string(info.index) + "_" + name;
    });

// Unknown names have two different fallbacks: a metric keeps its store name unchanged, a group
// title is the label in upper case, so camera_zone gives CAMERA_ZONE.
TEST(PanelFilterTexts, DisplayNamesFallBackToTheStoreName) {
  EXPECT_EQ(filter_metric_text("detection.objects_on_scene.max10s_val"), "Objects on Scene (10s)");
  EXPECT_EQ(filter_metric_text("pipeline.fps_val"), "Pipeline performance");
  EXPECT_EQ(filter_metric_text("custom.metric_val"), "custom.metric_val");
  EXPECT_EQ(filter_group_title("class_name"), "OBJECT TYPES");
  EXPECT_EQ(filter_group_title("_type_spec"), "ALERT TYPES");
  EXPECT_EQ(filter_group_title("pipeline_name"), "ANALYTICAL PIPELINE NAMES");
  EXPECT_EQ(filter_group_title("camera_zone"), "CAMERA_ZONE");
}

TEST(PanelFilterTexts, JunkInAMetricListingIsDroppedAndLogged) {
  corvexa::test::LogCapture log;
  const QStringList listed{"alert_val",
                           "",
                           "detection.objects_on_scene.max5s_val",
                           "alert_val",
                           "rate{pipeline=\"x\"}",
                           "two words",
                           "9lives",
                           ".hidden",
                           "a-b",
                           "ns:metric_total",
                           "_private"};
  // The usable names keep the order of their first appearance.
  EXPECT_EQ(usable_metric_names(listed),
            (QStringList{"alert_val", "detection.objects_on_scene.max5s_val", "ns:metric_total",
                         "_private"}));
  const QStringList warnings = log.messages("app.playback.panel", QtWarningMsg);
  // Eleven names go in and four come out, yet only six warnings are expected: the second alert_val
  // is a plain duplicate and is dropped silently.
  EXPECT_EQ(warnings.size(), 6) << warnings.join("\n").toStdString();
  // An empty name is logged under a placeholder, as it would otherwise be invisible in the
  // message.
  EXPECT_TRUE(log.contains("(empty)"));
  EXPECT_TRUE(log.contains("two words"));
}

}  // namespace
