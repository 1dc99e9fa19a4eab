// Replication of the operator's rules to the device's stream positions, the
// rule counts and listings, and the value rules of the analytics file
// (coordinates, names, class ids, palette).

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <set>

#include "analytics_test_support.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/analytics/analytics_constants.h"
#include "pipelines/analytics/analytics_coordinates.h"
#include "pipelines/analytics/analytics_palette.h"
#include "pipelines/analytics/analytics_replication.h"
#include "pipelines/analytics/analytics_rules.h"
#include "pipelines/analytics/class_id_selection.h"
#include "pipelines/analytics/rule_names.h"
#include "pipelines/editor/pipeline_sources.h"

namespace corvexa::pipelines {
namespace {

using test::ANALYTICS;
using test::AnalyticsCache;
using test::PIPELINE;

// Two streams with one region each; stream1 also has a line, and an unknown
// key and section that must survive.
const QString TWO_STREAMS =
    "[property]\nenable = 1\nconfig-width = 1920\nconfig-height = 1080\n"
    "[EDITOR_roi-filtering-stream-stream1]\nenable = 1\nroi-a = 1;1;5;1;5;5\nclass-id = -1\n"
    "custom-key = kept\n"
    "[EDITOR_line-crossing-stream-stream1]\nenable = 1\nline-crossing-l = 1;2;3;4;5;6;7;8\n"
    "[EDITOR_roi-filtering-stream-stream2]\nenable = 1\nroi-b = 2;2;6;2;6;6\n"
    "[vendor-extra]\nx = 1\n";

// Loads the two-stream text before each test but sets no sources, since the source order is what
// most tests here vary. Tests with other needs replace the text through set_analytics().
class ReplicationTest : public ::testing::Test {
protected:
  void SetUp() override { cache_.set_analytics(TWO_STREAMS); }
  // Passed as the author of the changes, so that a test can recognise it in the signals.
  QObject origin_;
  AnalyticsCache cache_;
};

// stream1 is first and gets position 0, stream2 gets position 1. The key custom-key travels with
// its section although it is no known setting.
TEST_F(ReplicationTest, WholePipelineFollowsTheInputOrder) {
  cache_.set_sources("stream1,stream2");

  const ReplicationReport report = re_replicate_all_shadow_configs(&origin_, cache_.manager());

  EXPECT_TRUE(report.done);
  EXPECT_EQ(report.replicated, (QStringList{"stream1", "stream2"}));
  EXPECT_EQ(cache_.section("roi-filtering-stream-0"),
            "enable=1;roi-a=1;1;5;1;5;5;class-id=-1;custom-key=kept");
  EXPECT_EQ(cache_.section("line-crossing-stream-0"), "enable=1;line-crossing-l=1;2;3;4;5;6;7;8");
  EXPECT_EQ(cache_.section("roi-filtering-stream-1"), "enable=1;roi-b=2;2;6;2;6;6");
  // stream2 has no line, so position 1 gets no line section, not even an empty one.
  EXPECT_EQ(cache_.section("line-crossing-stream-1"), "<none>");
  // A section that is neither an editor's nor a device position's is left as it was.
  EXPECT_EQ(cache_.section("vendor-extra"), "x=1");
}

TEST_F(ReplicationTest, RemovingAnInputMovesTheOthersDownAndClearsTheLastPosition) {
  cache_.set_sources("stream1,stream2");
  // This first run creates the sections for positions 0 and 1 that the second run has to replace
  // or clear.
  re_replicate_all_shadow_configs(&origin_, cache_.manager());
  cache_.set_sources("stream2");
  // Created after the first run, so it holds only the signals of the second.
  QSignalSpy changes(cache_.manager(), &config::ConfigurationManager::configuration_changed);

  const ReplicationReport report = re_replicate_all_shadow_configs(&origin_, cache_.manager());

  // Position 0 is replaced as a whole: nothing of stream1's roi-a or custom-key may remain beside
  // stream2's region.
  EXPECT_EQ(cache_.section("roi-filtering-stream-0"), "enable=1;roi-b=2;2;6;2;6;6");
  // stream1's line was at position 0 before. stream2 has none, so leaving it would apply stream1's
  // line to stream2.
  EXPECT_EQ(cache_.section("line-crossing-stream-0"), "<none>");
  EXPECT_EQ(cache_.section("roi-filtering-stream-1"), "<none>");
  // stream1's work is kept and reported, never dropped.
  EXPECT_EQ(report.not_selected, QStringList{"stream1"});
  EXPECT_EQ(cache_.section("EDITOR_roi-filtering-stream-stream1"),
            "enable=1;roi-a=1;1;5;1;5;5;class-id=-1;custom-key=kept");
  // A set, because what counts is that a section was announced, not how often. In the signal,
  // argument 1 is the section and argument 2 the origin.
  std::set<QString> notified;
  for (const auto& change : changes) {
    EXPECT_EQ(change[2].value<QObject*>(), &origin_);
    notified.insert(change[1].toString());
  }
  // Removed sections must be announced too, or listeners would go on showing rules that no longer
  // exist.
  EXPECT_TRUE(notified.count("roi-filtering-stream-1"));
  EXPECT_TRUE(notified.count("line-crossing-stream-0"));
}

TEST_F(ReplicationTest, EditorSectionWithoutRulesHasNoDeviceSection) {
  // The editor's section holds settings but no rule, and position 3 still carries roi-old from
  // before.
  cache_.set_analytics(
      "[EDITOR_roi-filtering-stream-stream1]\nenable = 0\ninverse-roi = 0\nclass-id = -1\n"
      "[roi-filtering-stream-3]\nenable = 1\nroi-old = 1;1;2;2;3;3\n");

  // Clearing the target counts as success, so the call returns true although nothing is copied.
  EXPECT_TRUE(replicate_shadow_section_to_target_section(&origin_, *cache_.analytics(),
                                                         "EDITOR_roi-filtering-stream-stream1", 3));

  EXPECT_EQ(cache_.section("roi-filtering-stream-3"), "<none>");
}

// The stream id is everything after the kind's prefix, here cam-north-2. Cutting at the last dash
// would yield just 2.
TEST_F(ReplicationTest, StreamIdWithDashesKeepsItsWholeName) {
  cache_.set_analytics("[EDITOR_overcrowding-stream-cam-north-2]\nroi-x = 1;1;2;2;3;3\n");

  EXPECT_TRUE(replicate_shadow_section_to_target_section(
      &origin_, *cache_.analytics(), "EDITOR_overcrowding-stream-cam-north-2", 0));

  EXPECT_EQ(cache_.section("overcrowding-stream-0"), "roi-x=1;1;2;2;3;3");
  // The full list of sections shows that no other one was created from a part of the id.
  EXPECT_EQ(cache_.sections(),
            (QStringList{"EDITOR_overcrowding-stream-cam-north-2", "overcrowding-stream-0"}));
}

TEST_F(ReplicationTest, RefusesNonEditorSectionsAndPositionsTheDeviceDoesNotRead) {
  // In turn: a source that is a device section, a kind that does not exist, the position of an
  // unselected stream, and a position past the accepted range.
  for (const auto& [section, position] :
       QList<QPair<QString, int>>{{"roi-filtering-stream-0", 1},
                                  {"EDITOR_unknown-stream-stream1", 0},
                                  {"EDITOR_roi-filtering-stream-stream1", -1},
                                  {"EDITOR_roi-filtering-stream-stream1", 64}}) {
    // The names are taken before the call to show that a refusal neither adds nor removes a
    // section.
    const QStringList before = cache_.sections();
    EXPECT_FALSE(replicate_shadow_section_to_target_section(&origin_, *cache_.analytics(), section,
                                                            position))
        << section.toStdString() << " at " << position;
    EXPECT_EQ(cache_.sections(), before);
  }
}

TEST_F(ReplicationTest, StreamPositionReadsEveryAcceptedSeparator) {
  // Mixes a semicolon with a space and a line break with a space; the comma is covered by the last
  // check below.
  cache_.set_sources("stream2; stream1\n stream3");
  EXPECT_EQ(re_identify_stream_id(cache_.manager(), PIPELINE, "stream2"), 0);
  EXPECT_EQ(re_identify_stream_id(cache_.manager(), PIPELINE, "stream1"), 1);
  EXPECT_EQ(re_identify_stream_id(cache_.manager(), PIPELINE, "stream3"), 2);
  EXPECT_EQ(re_identify_stream_id(cache_.manager(), PIPELINE, "stream9"), -1);
  // Runs of separators and leading or trailing ones yield no empty entries, which would otherwise
  // shift the positions of the streams after them.
  EXPECT_EQ(parse_source_list(" , ;a,,b ;"), (QStringList{"a", "b"}));
}

// -- counting

struct CountCase {
  // Becomes the suffix of the generated test name, so it must be unique and made of characters
  // that googletest accepts.
  const char* name;
  QString property;  // the `property` section's body
  QString sources;
  RuleCounts stream1;
};

class CountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountTest, ConfiguredAlwaysUsedOnlyWhenOnAndSelected) {
  const CountCase& row = GetParam();
  AnalyticsCache cache;
  QObject origin;
  // Three rules in total: two regions in a section that is on and one direction in a section that
  // is off.
  cache.set_analytics(
      "[property]\n" + row.property +
      "[EDITOR_roi-filtering-stream-stream1]\nenable = 1\nroi-a = 1;1;2;2;3;3\n"
      "roi-b = 1;1;2;2;3;3\n"
      "[EDITOR_direction-detection-stream-stream1]\nenable = 0\ndirection-d = 1;1;2;2\n");
  cache.set_sources(row.sources);
  // Replication runs before the count, so the device sections match the row's sources.
  re_replicate_all_shadow_configs(&origin, cache.manager());

  EXPECT_EQ(get_configured_and_used_rules(cache.manager(), "stream1"), row.stream1);
}

// The pairs are configured, then used. Configured stays at 3 because it counts roi-a, roi-b and
// direction-d regardless of any switch. Used is 0 when analytics is off, when its switch is absent
// or when the stream is not selected; in the last row the two regions count although stream1 is
// only second.
INSTANTIATE_TEST_SUITE_P(
    Rules, CountTest,
    ::testing::Values(CountCase{"AnalyticsOff", "enable = 0\n", "stream1", {3, 0}},
                      CountCase{"AnalyticsAbsent", "", "stream1", {3, 0}},
                      CountCase{"NotSelected", "enable = 1\n", "stream2", {3, 0}},
                      // The direction section is off, so its rule is not used.
                      CountCase{"OnAndSelected", "enable = 1\n", "stream2,stream1", {3, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RuleListingTest, NamesOfDeviceSectionsInFileOrder) {
  AnalyticsCache cache;
  // Position 1 stands before position 0 in the text, and the editor's own section lies between
  // them.
  cache.set_analytics(
      "[roi-filtering-stream-1]\nroi-door = 1;1;2;2;3;3\nclass-id = 0;2\n"
      "[EDITOR_roi-filtering-stream-x]\nroi-hidden = 1;1;2;2;3;3\n"
      "[roi-filtering-stream-0]\nenable = 1\nroi-gate = 1;1;2;2;3;3\nroi-door = 4;4;5;5;6;6\n"
      "[line-crossing-stream-0]\nline-crossing-fence = 1;2;3;4;5;6;7;8\n");

  // The order is that of the file, not of the position numbers, and door is listed twice because
  // two sections have it. The editor's hidden region is left out.
  EXPECT_EQ(get_all_active_rule_names(cache.manager(), "p1", ROI_SECTION_PREFIX),
            (QStringList{"door", "gate", "door"}));
  EXPECT_EQ(get_all_active_rule_names(cache.manager(), "p1", LC_SECTION_PREFIX),
            QStringList{"fence"});
  // An unknown prefix and a pipeline without analytics both give an empty list.
  EXPECT_EQ(get_all_active_rule_names(cache.manager(), "p1", "no-such-prefix"), QStringList{});
  EXPECT_EQ(get_all_active_rule_names(cache.manager(), "p2", ROI_SECTION_PREFIX), QStringList{});
}

TEST(RuleListingTest, RegionClassesComeFromThePrimaryDetectorsLabels) {
  AnalyticsCache cache;
  cache.write("etc/ai/models/detectors/people.ini",
              "[property]\nlabelfile-path = /opt/ai/models/people/labels.txt\n");
  // One line ends in a carriage return and the text ends in a blank line. The label must still
  // read car, and no sixth class may appear.
  cache.write("opt/ai/models/people/labels.txt", "person\nbag\ncar\r\nbike\ndog\n\n");
  cache.manager()->load_configuration_from_str(
      PIPELINE, "[pgie]\nconfig-file-path = @detectors/people.ini\n");
  cache.set_analytics(
      "[roi-filtering-stream-0]\nroi-door = 1;1;2;2;3;3\nroi-gate = 1;1;2;2;3;3\n"
      "class-id = 0;2\n"
      "[roi-filtering-stream-1]\nroi-gate = 1;1;2;2;3;3\nclass-id = -1\n");

  const auto classes = get_all_active_roi_names_and_classes(cache.manager(), "p1");

  // The ids 0;2 are indexes into the label file, giving person and car.
  EXPECT_EQ(classes.value("door"), (QStringList{"person", "car"}));
  // gate occurs in two sections, with 0;2 and with -1. The result covers both, without repeating
  // person or car.
  EXPECT_EQ(classes.value("gate"), (QStringList{"person", "bag", "car", "bike", "dog"}));
  EXPECT_EQ(classes.size(), 2);
}

// -- value rules

TEST(CoordinateTest, StoredCoordinatesAreWholeAndInsideTheSpace) {
  const QSize space(1920, 1080);
  struct Row {
    QPointF point;
    QString stored;
  };
  // 99.999 becomes 100 while 540.7 becomes 540, so neither plain rounding nor plain truncation
  // passes. The limits themselves are allowed, as 1920 and 1080 show, and -0.004 must be written
  // as 0 without a minus sign.
  for (const Row& row : QList<Row>{{{-15, 1100}, "0;1080"},
                                   {{99.999, 10.004}, "100;10"},
                                   {{1920.4, 540.7}, "1920;540"},
                                   {{-0.004, 0.0}, "0;0"}})
    EXPECT_EQ(format_cords({row.point}, space), row.stored) << row.stored.toStdString();
}

TEST(CoordinateTest, ParsingPairsNumbersAndRejectsBrokenText) {
  // Empty text is not an error: it yields the two starting points (50,50) and (100,100).
  EXPECT_EQ(parse_cords(""), (QList<QPointF>{{50, 50}, {100, 100}}));
  EXPECT_EQ(parse_cords("1;2;3;4"), (QList<QPointF>{{1, 2}, {3, 4}}));
  // Refused because three numbers leave a y missing; the next line fails on a part that is not a
  // number.
  EXPECT_FALSE(parse_cords("1;2;3"));
  EXPECT_FALSE(parse_cords("1;2;x;4"));
  // The text is well formed, but it holds two points where three are asked for.
  EXPECT_FALSE(parse_cords("1;2;3;4", 3));
}

TEST(RuleNameTest, NewNamesFollowThePatternRenamesNeedOnlyLettersAndDigits) {
  struct Row {
    const char* name;
    bool as_new;
    bool as_rename;
  };
  // A new name needs a leading letter and at least two characters, and may have 25 but not 26, as
  // the two long rows show. A rename has none of these limits, yet both refuse spaces,
  // underscores, empty text and letters outside ASCII.
  for (const Row& row : QList<Row>{{"Door", true, true},
                                   {"d", false, true},
                                   {"2door", false, true},
                                   {"my door", false, false},
                                   {"door_1", false, false},
                                   {"", false, false},
                                   {"a123456789012345678901234", true, true},
                                   {"a1234567890123456789012345", false, true},
                                   {"t\u00fcr", false, false}}) {
    EXPECT_EQ(is_valid_new_rule_name(QString::fromUtf8(row.name)), row.as_new) << row.name;
    EXPECT_EQ(is_valid_rename(QString::fromUtf8(row.name)), row.as_rename) << row.name;
  }
  // The key is lower-cased, so names that differ only in case share one key.
  EXPECT_EQ(rule_key(ROI_PROP_PREFIX, "Door"), "roi-door");
}

TEST(ClassIdTest, AllSelectedIsMinusOneOtherwiseTheIndexes) {
  EXPECT_EQ(class_id_value({0, 1, 2, 3, 4}, 5), "-1");
  // The ids are written in ascending order whatever order they are passed in.
  EXPECT_EQ(class_id_value({2, 0}, 5), "0;2");
  // With no classes known, an empty selection counts as all; with three known, as in the next
  // check, it is stored as empty text.
  EXPECT_EQ(class_id_value({}, 0), "-1");
  EXPECT_EQ(class_id_value({}, 3), "");
  EXPECT_EQ(class_ids_from_value("-1", 5), (QList<int>{0, 1, 2, 3, 4}));
  // Index 7 is beyond the five classes and x is no number; both are dropped and the rest is kept.
  EXPECT_EQ(class_ids_from_value("0;2;7;x", 5), (QList<int>{0, 2}));
}

TEST(PaletteTest, ReadsTheTintRowsColumnByColumnThenFallsBackToTheGrid) {
  Palette palette = create_palette();
  ASSERT_EQ(palette.size(), 50);
  // Entries 0 to 4 are five different hues, and entry 5 starts again with a lighter tint of entry
  // 0: c2, 3b, 23 become c8, 4f, 39. Fifty entries are thus ten tints of five hues.
  EXPECT_EQ(palette[0].name(), "#c23b23");
  EXPECT_EQ(palette[1].name(), "#03c03c");
  EXPECT_EQ(palette[4].name(), "#579abe");
  EXPECT_EQ(palette[5].name(), "#c84f39");
  EXPECT_EQ(palette[49].name(), "#eef5f9");

  // Each draw takes its colour out of the palette passed in, so fifty draws empty it.
  for (int i = 0; i < 50; ++i) random_color(palette);
  EXPECT_TRUE(palette.isEmpty());
  // The fallback colour is random, so it is drawn repeatedly. A channel may take the seven values
  // 32, 64 and so on up to 224, which excludes 0 and anything above 224.
  for (int i = 0; i < 20; ++i) {
    const QColor fifty_first = random_color(palette);
    for (int channel : {fifty_first.red(), fifty_first.green(), fifty_first.blue()})
      EXPECT_TRUE(channel % 32 == 0 && channel >= 32 && channel <= 224) << channel;
  }
}

}  // namespace
}  // namespace corvexa::pipelines
