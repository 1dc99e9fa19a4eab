// Real-time bar chart: value formats, history span, grouping, bar heights and
// the value shown on timer updates.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <cmath>

#include "playback/realtime_chart.h"
#include "playback/realtime_chart_area.h"
#include "playback/value_format.h"

using namespace corvexa::playback;

namespace {

// One-second groups with 6 px bars. Together with the 3 px gap a group takes 9 px, the number
// behind the x positions and history lengths expected below.
RealtimeChartAreaSettings chart_settings(bool redraw_on_value = true) {
  RealtimeChartAreaSettings settings;
  settings.bar_width = AREA_BAR_WIDTH;
  settings.seconds_per_group = 1;
  settings.style = STYLE_SQUARED_BARS2;
  settings.group_value_mode = PAINT_AVG;
  settings.redraw_on_value = redraw_on_value;
  return settings;
}

// A chart whose area is 450 x 90 px (50 s of history with 6 px bars).
std::unique_ptr<RealtimeChart> make_chart(const QString& format = "{:03.0f}",
                                          bool keep_showing_last_value = false) {
  auto chart =
      std::make_unique<RealtimeChart>("rate", "fps", false, format, false, STYLE_SQUARED_BARS2,
                                      chart_settings(), keep_showing_last_value);
  // The area is sized directly because the chart is not shown. The width matters to the data as
  // well as the drawing: 450 / 9 px gives 50 groups, so 50 s are kept.
  chart->area()->resize(450, 90);
  return chart;
}

// One format call and its expected text. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct FormatCase {
  const char* name;
  const char* format;
  double value;
  const char* expected;
};

class ValueFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ValueFormatTest, FormatsByTheReplacementField) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(format_value(c.format, c.value), QString(c.expected));
}

// Rounding comes before padding, and zeros go between sign and digits: -3.26 becomes -3.3, four
// characters, and three zeros fill it to width 7 as "-0003.3". Centring 42 in 7 leaves five
// spaces, two on the left and the odd one on the right. A field that cannot be parsed gives the
// plain number instead of an error.
INSTANTIATE_TEST_SUITE_P(
    Formats, ValueFormatTest,
    ::testing::Values(FormatCase{"rate_padded", "{:03.0f}", 7.4, "007"},
                      FormatCase{"rate_rounds", "{:03.0f}", 24.6, "025"},
                      FormatCase{"rate_wider_than_width", "{:03.0f}", 1234.2, "1234"},
                      FormatCase{"bitrate_padded", "{:07.1f}", 12.34, "00012.3"},
                      FormatCase{"bitrate_negative_pads_after_sign", "{:07.1f}", -3.26, "-0003.3"},
                      FormatCase{"bitrate_zero", "{:07.1f}", 0, "00000.0"},
                      FormatCase{"text_around_field_kept", "rtt {:03.0f} ms", 5, "rtt 005 ms"},
                      FormatCase{"explicit_sign", "{:+.1f}", 2, "+2.0"},
                      FormatCase{"left_aligned_fill", "{:*<6.1f}", 1.5, "1.5***"},
                      FormatCase{"centered", "{:^7.0f}", 42, "  42   "},
                      FormatCase{"thousands", "{:,.0f}", 1234567, "1,234,567"},
                      FormatCase{"integer_type", "{:04d}", 42, "0042"},
                      FormatCase{"unreadable_field_falls_back", "{:07.xf}", 2.5, "2.5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RealtimeChart, ZeroAndNoneAreIgnored) {
  auto chart = make_chart();
  // Goes through the chart's own clock, while add_value_at takes the time from the test; both
  // paths must drop the value.
  chart->add_value(0.0);
  chart->add_value(std::nullopt);
  chart->add_value_at(0, 1000.2);
  EXPECT_EQ(chart->value_text(), QString());
  EXPECT_EQ(chart->min_text(), QString());
  EXPECT_EQ(chart->area()->raw_count(), 0);
  EXPECT_EQ(chart->area()->group_count(), 0);

  chart->add_value_at(12, 1000.4);
  // A zero after a real value must not overwrite the shown text or add a raw value, so "012" and a
  // count of 1 remain.
  chart->add_value_at(0, 1000.6);
  EXPECT_EQ(chart->value_text(), "012");
  EXPECT_EQ(chart->area()->raw_count(), 1);
}

TEST(RealtimeChart, ShowsFormattedValueWithMinAndMax) {
  auto chart = make_chart("{:07.1f}");
  // The three values lie a second apart, each in a group of its own. The main text follows the
  // latest value, while minimum and maximum look over the whole history, and all three use the
  // same format.
  chart->add_value_at(250.3, 1000.1);
  chart->add_value_at(12.5, 1001.1);
  chart->add_value_at(90, 1002.1);
  EXPECT_EQ(chart->value_text(), "00090.0");
  EXPECT_EQ(chart->min_text(), "00012.5");
  EXPECT_EQ(chart->max_text(), "00250.3");
  EXPECT_EQ(chart->unit_text(), "fps");
  EXPECT_EQ(chart->title(), "rate");
}

TEST(RealtimeChart, SiRecalculationScalesTheShownValue) {
  // The third argument switches the scaling on: 1500 is divided by 1000 and shown as "1.5k".
  RealtimeChart chart("Bitrate", "bps", true, "{:.1f}", false, STYLE_SQUARED_BARS2,
                      chart_settings());
  chart.area()->resize(450, 90);
  chart.add_value_at(1500, 1000.5);
  EXPECT_EQ(chart.value_text(), "1.5k");
}

// The width and grouping of an area, with the seconds of history they should give.
struct HistoryCase {
  const char* name;
  int width;
  int bar_width;
  double seconds_per_group;
  double expected_seconds;
};

class HistorySpanTest : public ::testing::TestWithParam<HistoryCase> {};

// History is the number of bars that fit times the seconds per bar: 450 / 9 * 1 = 50, and
// two-second groups double it to 100. The gap is cut to whole pixels first, so 380 px with 12 px
// bars gives 380 / 19 = 20; an uncut 19.2 would give about 19.8.
TEST_P(HistorySpanTest, WidthDecidesHowMuchHistoryIsKept) {
  const HistoryCase& c = GetParam();
  RealtimeChartAreaSettings settings = chart_settings();
  settings.bar_width = c.bar_width;
  settings.seconds_per_group = c.seconds_per_group;
  RealtimeChartArea area(settings);
  area.resize(c.width, 60);
  EXPECT_DOUBLE_EQ(area.history_seconds(), c.expected_seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, HistorySpanTest,
    ::testing::Values(HistoryCase{"area_bars_450px", 450, AREA_BAR_WIDTH, 1, 50},
                      HistoryCase{"area_bars_900px", 900, AREA_BAR_WIDTH, 1, 100},
                      HistoryCase{"default_bars_spacing_truncated", 380, DEFAULT_BAR_WIDTH, 1,
                                  20},  // 12 px + int(7.2) px
                      HistoryCase{"two_second_groups", 450, AREA_BAR_WIDTH, 2, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RealtimeChartArea, ValuesOlderThanTheHistoryAreDropped) {
  auto chart = make_chart();
  chart->add_value_at(500, 1000.5);
  chart->add_value_at(20, 1030.5);
  EXPECT_EQ(chart->area()->raw_count(), 2);
  EXPECT_EQ(chart->max_text(), "500");
  // 50 s of history: the first value and its group are 51 s old by now.
  chart->add_value_at(30, 1051.5);
  // Three values went in. At 1051.5 the history reaches back to 1001.5, so the one from 1000.5 is
  // dropped and the minimum and maximum are taken from the remaining two; the 500 must not linger
  // as maximum.
  EXPECT_EQ(chart->area()->raw_count(), 2);
  EXPECT_EQ(chart->area()->group_count(), 2);
  EXPECT_EQ(chart->min_text(), "020");
  EXPECT_EQ(chart->max_text(), "030");
}

// A time, a group length and the upper edge of the group that the time belongs to.
struct BoundCase {
  const char* name;
  double t;
  double seconds_per_group;
  double bound;
};

class GroupBoundTest : public ::testing::TestWithParam<BoundCase> {};

// Steps are counted from the whole second below the time. For 100.3 with 0.25 s groups they are
// 100, 100.25 and 100.5, so 100.5 is the bound; with 2 s groups the first step after 100 is 102. A
// time lying on a step keeps it as its bound.
TEST_P(GroupBoundTest, BoundIsTheFirstStepNotBelowTheTime) {
  const BoundCase& c = GetParam();
  EXPECT_DOUBLE_EQ(RealtimeChartArea::group_bound(c.t, c.seconds_per_group), c.bound);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, GroupBoundTest,
    ::testing::Values(BoundCase{"whole_second_is_its_own_bound", 100.0, 1, 100},
                      BoundCase{"fraction_goes_to_next_second", 100.3, 1, 101},
                      BoundCase{"just_below_a_second", 99.999, 1, 100},
                      BoundCase{"quarter_second_groups", 100.3, 0.25, 100.5},
                      BoundCase{"two_second_groups_from_floor", 100.3, 2, 102}),
    [](const auto& info) { return std::string(info.param.name); });

// A group is named by its upper bound, which belongs to it: 1000.2, 1000.9 and 1001.0 share bound
// 1001, while 1001.5 opens 1002. The average of the first group is (10 + 20 + 40) / 3.
TEST(RealtimeChartArea, ValuesOfOneSlotShareAGroup) {
  auto chart = make_chart();
  RealtimeChartArea* area = chart->area();
  area->add_value_at(10, 1000.2);
  area->add_value_at(20, 1000.9);
  area->add_value_at(40, 1001.0);  // bound 1001 as well
  area->add_value_at(7, 1001.5);   // bound 1002
  EXPECT_EQ(area->group_count(), 2);
  const auto groups = area->grouped_values(1001.5);
  // Guards back() and the index size - 2 below, which would read outside a shorter list.
  ASSERT_GE(groups.size(), 2u);
  const auto& newest = groups.back();
  const auto& previous = groups[groups.size() - 2];
  EXPECT_DOUBLE_EQ(newest.bound, 1002);
  EXPECT_DOUBLE_EQ(newest.average, 7);
  EXPECT_DOUBLE_EQ(previous.bound, 1001);
  EXPECT_DOUBLE_EQ(previous.minimum, 10);
  EXPECT_DOUBLE_EQ(previous.maximum, 40);
  EXPECT_DOUBLE_EQ(previous.average, 70.0 / 3);
  // Every slot of the history is listed, one second apart; the empty ones
  // carry no value.
  EXPECT_DOUBLE_EQ(groups.front().bound, 1001.5 - 50 - 0.5);
  // Bounds run from 951 to 1002 with both ends included, which makes 52 slots.
  EXPECT_EQ(groups.size(), 52u);
  // Empty slots hold NaN, which equals nothing, itself included, so it has to be tested with
  // isnan.
  EXPECT_TRUE(std::isnan(groups.front().average));
}

struct HeightCase {
  const char* name;
  std::vector<double> values;     // one per second, oldest first
  std::vector<double> fractions;  // of the area height, same order
};

class BarHeightTest : public ::testing::TestWithParam<HeightCase> {};

TEST_P(BarHeightTest, AxisFollowingTheDataScalesBars) {
  const HeightCase& c = GetParam();
  auto chart = make_chart();
  RealtimeChartArea* area = chart->area();
  double t = 1000.5;
  // Values land in the middle of consecutive seconds, one group each. The loop leaves t one second
  // past the last value, hence the subtraction that gives now.
  for (double value : c.values) area->add_value_at(value, t++);
  const double now = t - 1;
  const auto bars = area->bar_heights(now);
  // Only groups with a value produce a bar here; the empty slots of the history are left out of
  // the result.
  ASSERT_EQ(bars.size(), c.fractions.size());
  // Bars come oldest first; the newest sits at the left edge.
  for (size_t i = 0; i < bars.size(); ++i)
    EXPECT_NEAR(bars[i].height, c.fractions[i] * area->height(), 1e-9) << "bar " << i;
  // x is (now - bound) * 9 px. The newest value is half a second before its bound, so its bar
  // starts at -4.5 px, partly outside the area, and moves right as time passes.
  EXPECT_NEAR(bars.back().x, -0.5 * 9, 1e-9);
  // With a single bar, front and back are the same one and already checked.
  if (bars.size() > 1) {
    EXPECT_NEAR(bars.front().x, (now - 1001) * 9, 1e-9);
  }
}

// The expected heights fit an axis that starts at 0, or at the minimum when that is negative, and
// spans the sum of the absolute minimum and maximum. For 10 and 20 the span is 30, giving 1/3 and
// 2/3. For -30 and -10 the base is -30 and the span 40, so -10 stands at 20 / 40. A lone 42 spans
// 84 and fills half.
INSTANTIATE_TEST_SUITE_P(
    Heights, BarHeightTest,
    ::testing::Values(HeightCase{"single_value_fills_half", {42}, {0.5}},
                      HeightCase{
                          "ten_and_twenty_third_and_two_thirds", {10, 20}, {1.0 / 3, 2.0 / 3}},
                      HeightCase{"negative_minimum_lifts_the_base", {-10, 10}, {0, 1}},
                      HeightCase{"all_negative", {-30, -10}, {0, 0.5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RealtimeChartArea, FixedAxisUsesTheConfiguredRange) {
  RealtimeChartAreaSettings settings = chart_settings();
  // With the axis fixed, the data no longer moves the scale: 50 on a range of 0 to 200 is a
  // quarter of the 100 px height.
  settings.axis_follows_data = false;
  settings.minimum = 0;
  settings.maximum = 200;
  RealtimeChartArea area(settings);
  area.resize(450, 100);
  area.add_value_at(50, 1000.5);
  const auto bars = area.bar_heights(1000.5);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_DOUBLE_EQ(bars[0].height, 25);
}

TEST(RealtimeChartArea, DrawsSquaredBarsOverFaintBackgroundBars) {
  auto chart = make_chart();
  RealtimeChartArea* area = chart->area();
  // Pure red lets the pixel checks tell the value's bar by its red channel and full alpha.
  area->set_line_color(QColor(255, 0, 0));
  area->add_value_at(10, 1000.5);
  area->redraw_at(1003.0);  // the value's group (1001) is 2 s old: x = 18 px
  const QImage image = area->picture().toImage();
  ASSERT_EQ(image.size(), QSize(450, 90));
  // Bar centre column; the value reaches half the height (45 px) in 3 px
  // squares with 3 px gaps, starting at the bottom.
  const int bar_x = 18 + 3;
  // Row 89 is the bottom one. Counted from there, squares and gaps repeat every 6 rows, so rows 87
  // to 89 are filled and 84 to 86 are empty.
  EXPECT_EQ(QColor(image.pixel(bar_x, 89)).red(), 255);
  EXPECT_EQ(qAlpha(image.pixel(bar_x, 89)), 255);
  EXPECT_EQ(qAlpha(image.pixel(bar_x, 86)), 0);   // gap between two squares
  // Row 10 lies 79 rows above the bottom, and 79 mod 6 = 1 falls inside a square, so the faint
  // background bar shows there.
  EXPECT_EQ(qAlpha(image.pixel(bar_x, 10)), 20);  // above the value: background only
  // A slot without values only has its faint bar (group 1002 at x = 9 px).
  EXPECT_EQ(qAlpha(image.pixel(9 + 3, 89)), 20);
  // Between bars nothing is drawn.
  EXPECT_EQ(qAlpha(image.pixel(18 + 7, 89)), 0);
}

// Whether the chart keeps its last value, when the update happens, and the text expected
// afterwards.
struct UpdateCase {
  const char* name;
  bool keep_showing_last_value;
  double update_at;
  const char* expected;
};

class ManualUpdateTest : public ::testing::TestWithParam<UpdateCase> {};

// Adding a value shows that value itself, "021", while an update shows the average of the group at
// the update time: (10 + 21) / 2 = 15.5, rounded to "016". At 1001.5 the newest slot is 1002 and
// empty, so the flag decides between "000" and leaving the last text alone.
TEST_P(ManualUpdateTest, ShowsTheNewestGroup) {
  const UpdateCase& c = GetParam();
  auto chart = make_chart("{:03.0f}", c.keep_showing_last_value);
  chart->add_value_at(10, 1000.2);
  chart->add_value_at(21, 1000.7);
  EXPECT_EQ(chart->value_text(), "021");
  chart->manual_update_at(c.update_at);
  EXPECT_EQ(chart->value_text(), QString(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Updates, ManualUpdateTest,
    ::testing::Values(UpdateCase{"same_slot_shows_average", false, 1000.9, "016"},
                      UpdateCase{"same_slot_average_when_keeping", true, 1000.9, "016"},
                      UpdateCase{"empty_newest_slot_shows_zero", false, 1001.5, "000"},
                      UpdateCase{"empty_newest_slot_keeps_last", true, 1001.5, "021"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RealtimeChart, ClearEmptiesTextsAndData) {
  auto chart = make_chart();
  chart->add_value_at(10, 1000.2);
  chart->clear();
  EXPECT_EQ(chart->value_text(), QString());
  EXPECT_EQ(chart->min_text(), QString());
  EXPECT_EQ(chart->max_text(), QString());
  EXPECT_EQ(chart->area()->raw_count(), 0);
  EXPECT_EQ(chart->area()->group_count(), 0);
  // The time lies in the slot that held the value before clear(), so NaN shows that the group
  // itself is gone.
  EXPECT_TRUE(std::isnan(chart->area()->newest_value_at(1000.2)));
}

TEST(RealtimeChart, InjectedClockDrivesAddAndUpdate) {
  auto chart = make_chart();
  double now = 5000.25;
  // The clock captures now by reference, so assigning to the variable moves the chart's time. The
  // variable has to outlive the last call that reads the clock.
  chart->area()->set_clock([&now] { return now; });
  chart->add_value(33.0);
  EXPECT_EQ(chart->area()->grouped_values(now).back().bound, 5001);
  now = 5002.5;
  chart->manual_update();
  // At 5002.5 the newest slot is 5003, which is empty, and the chart was made without keeping its
  // last value.
  EXPECT_EQ(chart->value_text(), "000");
}

TEST(RealtimeChart, NoAreaStyleStillShowsValues) {
  RealtimeChart chart("", "ms", false, "{:03.0f}", true, STYLE_NONE, chart_settings());
  // Without a bar style there is no area object, so callers must check area() before using it.
  // With no groups to average, an update leaves the last value's text in place.
  EXPECT_EQ(chart.area(), nullptr);
  chart.add_value(12.0);
  chart.manual_update();
  EXPECT_EQ(chart.value_text(), "012");
}

TEST(RealtimeChart, ThemeChangeRecoloursTextAndBars) {
  auto chart = make_chart();
  QPalette palette = chart->palette();
  palette.setColor(QPalette::BrightText, QColor(10, 200, 30));
  chart->setPalette(palette);
  EXPECT_EQ(chart->area()->line_color(), QColor(10, 200, 30));
  auto* value_label = chart->findChild<QLabel*>();
  // The style sheet spells the colour as alpha, red, green, blue in hex: 0a, c8 and 1e are 10, 200
  // and 30.
  ASSERT_NE(value_label, nullptr);
  EXPECT_TRUE(value_label->styleSheet().contains("#ff0ac81e"))
      << value_label->styleSheet().toStdString();
}

TEST(RealtimeChart, TitleCanChange) {
  auto chart = make_chart();
  chart->set_title("cam-2");
  EXPECT_EQ(chart->title(), "cam-2");
}

}  // namespace
