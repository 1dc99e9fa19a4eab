// The timeline's arithmetic: guideline spacing across its table, time and
// pixel mapping, zoom and drag limits, value shades, time texts at whole-second
// boundaries, the series tree's levels, snapping, and the reduction of samples
// to pixel columns (checked against a plain per-sample rasterisation).

#include <gtest/gtest.h>

#include <QJsonObject>
#include <cmath>
#include <limits>
#include <random>

#include "local_zone.h"
#include "playback/timeline/color_groups.h"
#include "playback/timeline/drawable_spans.h"
#include "playback/timeline/range_arithmetic.h"
#include "playback/timeline/series_levels.h"
#include "playback/timeline/snapping.h"
#include "playback/timeline/time_scale.h"
#include "playback/timeline/time_text.h"
#include "playback/timeline/timeline_constants.h"

using namespace corvexa;
using namespace corvexa::playback;

namespace {

// 2023-11-14 22:13:20 UTC, 2023-11-15 00:13:20 in the tests' zone.
constexpr double T0 = 1700000000;
// In seconds, like T0 and the ranges; guideline steps and sample times are in milliseconds.
constexpr double DAY = 86400;

// --- guideline spacing ------------------------------------------------------

struct SpacingCase {
  // A range length in seconds with the spacings in milliseconds and the label format it should
  // lead to.
  const char* name;
  double duration;
  double big_ms;
  double small_ms;
  const char* format;
};

class GuidelineSpacingTest : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(GuidelineSpacingTest, PicksTheRowStepAndLabel) {
  const SpacingCase& c = GetParam();
  const GuidelineSpacing spacing = guideline_spacing(c.duration);
  EXPECT_DOUBLE_EQ(spacing.big_ms, c.big_ms);
  EXPECT_DOUBLE_EQ(spacing.small_ms, c.small_ms);
  // Compares the characters, since equal formats need not share one pointer.
  EXPECT_STREQ(spacing.label_format, c.format);
}

// A row's limit belongs to the row: 180 s still gets 30 s lines, while 180.006 s moves on to 120 s
// lines and another label. Short ranges, down to zero, take the first step. Each large step here
// holds five or six small ones. Past the table the step comes from the length itself: 365 days / 6
// is 5,256,000 s.
INSTANTIATE_TEST_SUITE_P(
    Table, GuidelineSpacingTest,
    ::testing::Values(
        SpacingCase{"zero_duration_first_step", 0, 5'000, 1'000, DT_FORMAT_TIME_4},
        SpacingCase{"below_first_step_takes_it", 10, 5'000, 1'000, DT_FORMAT_TIME_4},
        SpacingCase{"half_minute", 30, 5'000, 1'000, DT_FORMAT_TIME_4},
        SpacingCase{"exactly_row_limit", 180, 30'000, 6'000, DT_FORMAT_TIME_4},
        SpacingCase{"just_past_row_limit", 180.006, 120'000, 20'000, DT_FORMAT_TIME_3},
        SpacingCase{"forty_five_minutes", 2700, 300'000, 50'000, DT_FORMAT_TIME_3},
        SpacingCase{"one_hour", 3600, 300'000, 50'000, DT_FORMAT_TIME_3},
        SpacingCase{"six_hours", 21600, 1'800'000, 300'000, DT_FORMAT_TIME_2},
        SpacingCase{"one_day_first_of_row", DAY, 21'600'000, 3'600'000, DT_FORMAT_TIME_1},
        SpacingCase{"six_days", 6 * DAY, 86'400'000, 14'400'000, DT_FORMAT_TIME_1},
        SpacingCase{"week", 7 * DAY, 172'800'000, 34'560'000, DT_FORMAT_DATE_TIME_1},
        SpacingCase{"month", 30 * DAY, 345'600'000, 69'120'000, DT_FORMAT_DATE_TIME_1},
        SpacingCase{"zoom_limit", 64 * DAY, 864'000'000, 172'800'000, DT_FORMAT_DATE},
        SpacingCase{"year_uses_b_itself", 365 * DAY, 5'256'000'000, 876'000'000, DT_FORMAT_DATE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GuidelineTimes, DayGuidelinesFallOnUtcMidnightsAndShowLocalTime) {
  // The expected label depends on the zone, so it is set before any text is made.
  test::use_local_zone_utc_plus_2();
  const GuidelineSpacing spacing = guideline_spacing(6 * DAY);
  const std::vector<double> times = guideline_times(T0, T0 + 6 * DAY, spacing.big_ms);
  // Lines are whole multiples of the step since the epoch, not offsets from the range start. The
  // first midnight after T0 is 6400 s later, and the sixth still lies inside the six days while a
  // seventh would not. Each reads 02:00 in a zone two hours ahead of UTC.
  ASSERT_EQ(times.size(), 6u);
  EXPECT_DOUBLE_EQ(times.front(), 1700006400000.0);  // 15.11.2023 00:00 UTC
  for (const double ms : times) {
    EXPECT_EQ(std::fmod(ms, 86'400'000.0), 0.0);
    EXPECT_EQ(format_time(ms / 1000, spacing.label_format), QString("02:00"));
  }
}

TEST(GuidelineTimes, FirstAtOrAfterFromAndLastAtOrBeforeTo) {
  // Both ends are included when they fall on a step: 10 s to 20 s in steps of 5000 ms gives three
  // lines.
  EXPECT_EQ(guideline_times(10, 20, 5000), (std::vector<double>{10000, 15000, 20000}));
  EXPECT_EQ(guideline_times(10.001, 19.999, 5000), (std::vector<double>{15000}));
  // A zero step would not advance and a reversed range holds no lines, so both return an empty
  // list.
  EXPECT_TRUE(guideline_times(10, 20, 0).empty());
  EXPECT_TRUE(guideline_times(20, 10, 5000).empty());
  // One line per millisecond over 1e9 s would be about 1e12 entries; the cap keeps the list
  // bounded.
  EXPECT_EQ(guideline_times(0, 1e9, 1).size(), std::size_t(MAX_GUIDELINES));
}

// --- time and pixels -----------------------------------------------------------

TEST(TimeScale, MapsBothWaysAndSurvivesDegenerateRanges) {
  // 1000 px over 100 s is 10 px per second, so 25 s after the start lies at x = 250, and t()
  // undoes x().
  const TimeScale scale{T0, T0 + 100, 1000};
  EXPECT_DOUBLE_EQ(scale.scale(), 10);
  EXPECT_DOUBLE_EQ(scale.x(T0 + 25), 250);
  EXPECT_DOUBLE_EQ(scale.t(250), T0 + 25);
  EXPECT_DOUBLE_EQ(scale.t(scale.x(T0 + 61.5)), T0 + 61.5);

  const TimeScale point{T0, T0, 1000};
  // An empty range counts as MIN_DURATION long, which keeps the division by the length finite.
  EXPECT_TRUE(std::isfinite(point.scale()));
  EXPECT_DOUBLE_EQ(point.duration(), TimeScale::MIN_DURATION);

  const TimeScale no_width{T0, T0 + 100, 0};
  // With no width there are no pixels per second to divide by, so any x maps to the start of the
  // range.
  EXPECT_DOUBLE_EQ(no_width.t(40), T0);
}

// --- moving and zooming the range ------------------------------------------------

TEST(RangeDrag, RightShowsEarlierAnythingElseLater) {
  const TimeRange day{T0, T0 + DAY};
  const double step = DAY / RANGE_DRAG_SPEED;
  // Only the sign of the pixel distance matters: 1 and 300 move the range by the same step, a
  // fixed fraction of its length. Zero falls on the "later" side. Both ends move together, so the
  // length is kept.
  EXPECT_EQ(dragged_range(day, 5), (TimeRange{T0 - step, T0 + DAY - step}));
  EXPECT_EQ(dragged_range(day, 1), dragged_range(day, 300));
  EXPECT_EQ(dragged_range(day, 0), (TimeRange{T0 + step, T0 + DAY + step}));
  EXPECT_EQ(dragged_range(day, -7), (TimeRange{T0 + step, T0 + DAY + step}));
}

// A zoom request and its result; an empty expected value means the zoom is refused and the range
// stays as it is.
struct ZoomCase {
  const char* name;
  bool zoom_in;
  double from, to;
  std::optional<double> cursor;
  std::optional<TimeRange> expected;
};

class ZoomTest : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomTest, ZoomsAroundCursorOrMiddleWithinLimits) {
  const ZoomCase& c = GetParam();
  const TimeRange range{c.from, c.to};
  const auto result =
      c.zoom_in ? zoomed_in_range(range, c.cursor) : zoomed_out_range(range, c.cursor);
  // Both must agree on having a value before either is dereferenced; the early return then covers
  // the refused cases.
  ASSERT_EQ(result.has_value(), c.expected.has_value());
  if (!result) return;
  EXPECT_DOUBLE_EQ(result->from, c.expected->from);
  EXPECT_DOUBLE_EQ(result->to, c.expected->to);
}

// Zooming in halves the length around the cursor, or around the middle without one: 30 s with the
// cursor at 10 gives 10 ± 7.5. It needs more than 20 s. Zooming out an hour at 600 s gives twice
// the length, 600 ± 3600. Without a cursor, time is added on both sides: a 30-day range gains its
// own length on each, while 40 days gain 15 days on each. With a cursor, 40 days give 30 days
// centred on it. At 64 days zooming out stops.
INSTANTIATE_TEST_SUITE_P(
    Limits, ZoomTest,
    ::testing::Values(
        ZoomCase{"in_30s_around_cursor", true, T0, T0 + 30, T0 + 10,
                 TimeRange{T0 + 2.5, T0 + 17.5}},
        ZoomCase{"in_15s_does_nothing", true, T0, T0 + 15, T0 + 5, std::nullopt},
        ZoomCase{"in_exactly_20s_does_nothing", true, T0, T0 + 20, std::nullopt, std::nullopt},
        ZoomCase{"in_just_over_20s_zooms", true, T0, T0 + 20.004, std::nullopt,
                 TimeRange{T0 + 5.001, T0 + 15.003}},
        ZoomCase{"in_without_cursor_keeps_middle", true, T0, T0 + 400, std::nullopt,
                 TimeRange{T0 + 100, T0 + 300}},
        ZoomCase{"out_40_days_with_cursor_is_30_days", false, T0, T0 + 40 * DAY, T0 + 7 * DAY,
                 TimeRange{T0 - 8 * DAY, T0 + 22 * DAY}},
        ZoomCase{"out_40_days_without_cursor_is_70_days", false, T0, T0 + 40 * DAY, std::nullopt,
                 TimeRange{T0 - 15 * DAY, T0 + 55 * DAY}},
        ZoomCase{"out_exactly_a_month_uses_its_length", false, T0, T0 + 30 * DAY, std::nullopt,
                 TimeRange{T0 - 30 * DAY, T0 + 60 * DAY}},
        ZoomCase{"out_hour_with_cursor", false, T0, T0 + 3600, T0 + 600,
                 TimeRange{T0 - 3000, T0 + 4200}},
        ZoomCase{"out_at_64_days_does_nothing", false, T0, T0 + ZOOM_MAX_SEC, std::nullopt,
                 std::nullopt},
        ZoomCase{"out_just_below_64_days_zooms", false, T0, T0 + ZOOM_MAX_SEC - 1, std::nullopt,
                 TimeRange{T0 - MONTH_SEC / 2, T0 + ZOOM_MAX_SEC - 1 + MONTH_SEC / 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Zoom, WheelDeltaZeroZoomsOut) {
  const TimeRange hour{T0, T0 + 3600};
  EXPECT_EQ(wheel_zoomed_range(hour, std::nullopt, 120), zoomed_in_range(hour, std::nullopt));
  // Zero is not a neutral case: a positive delta zooms in, and whatever is left zooms out.
  EXPECT_EQ(wheel_zoomed_range(hour, std::nullopt, 0), zoomed_out_range(hour, std::nullopt));
  EXPECT_EQ(wheel_zoomed_range(hour, std::nullopt, -120), zoomed_out_range(hour, std::nullopt));
}

// --- shades ----------------------------------------------------------------------

struct ShadeCase {
  // A sample value and its shade; no shade means that the value is not treated as a sample.
  const char* name;
  double value;
  std::optional<int> shade;
};

class ShadeOfValueTest : public ::testing::TestWithParam<ShadeCase> {};

TEST_P(ShadeOfValueTest, WholePartClampedOrNone) {
  EXPECT_EQ(shade_of_value(GetParam().value), GetParam().shade);
}

// The fraction is cut, then the result is held within 0 to 10, so 2.7 gives 2 and -0.5 gives 0.
// 1e300 does not fit an int, and converting it directly would be undefined, so the limit has to be
// applied before the conversion. Infinity is refused like NaN rather than clamped.
INSTANTIATE_TEST_SUITE_P(
    Values, ShadeOfValueTest,
    ::testing::Values(
        ShadeCase{"above_range_like_10", 15, 10}, ShadeCase{"ten", 10, 10},
        ShadeCase{"just_below_ten", 9.999, 9}, ShadeCase{"fraction_cut", 2.7, 2},
        ShadeCase{"negative_like_0", -1, 0}, ShadeCase{"small_negative", -0.5, 0},
        ShadeCase{"huge", 1e300, 10},
        ShadeCase{"nan_is_no_sample", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        ShadeCase{"infinity_is_no_sample", std::numeric_limits<double>::infinity(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColorShades, StartAtTheBaseKeepItsAlphaAndGetLighter) {
  for (const MetricsColorGroup group : {MetricsColorGroup::NONE, MetricsColorGroup::DETECTION,
                                        MetricsColorGroup::ALERT, MetricsColorGroup::PERF}) {
    const ShadeSet shades = color_shades(group);
    EXPECT_EQ(shades[0], base_color(group));
    for (int i = 1; i < SHADE_COUNT; ++i) {
      EXPECT_EQ(shades[i].alpha(), base_color(group).alpha());
      // Neighbouring shades may round to the same brightness, so equality is allowed between
      // steps; the check after the loop demands that the last one is brighter than the first.
      EXPECT_GE(shades[i].value(), shades[i - 1].value()) << "shade " << i;
    }
    EXPECT_GT(shades[MAX_SHADE].value(), shades[0].value());
  }
  EXPECT_EQ(base_color(MetricsColorGroup::ALERT), QColor(168, 54, 45, 220));
  EXPECT_EQ(color_group_of_metric("alert_val"), MetricsColorGroup::ALERT);
  EXPECT_EQ(color_group_of_metric("pipeline.tampering_checks_val"), MetricsColorGroup::PERF);
  EXPECT_EQ(color_group_of_metric("detection.line_crossing.sum5s_val"),
            MetricsColorGroup::DETECTION);
  // A metric without a known group still gets a colour, that of detections.
  EXPECT_EQ(color_group_of_metric("something.new"), MetricsColorGroup::DETECTION);
}

// --- time texts ----------------------------------------------------------------------

struct TimeTextCase {
  const char* name;
  double seconds;
  const char* format;
  const char* expected;
};

class TimeTextTest : public ::testing::TestWithParam<TimeTextCase> {
protected:
  // Changes the zone of the whole process and does not restore it, so tests that depend on local
  // time set it themselves instead of relying on their order.
  void SetUp() override { test::use_local_zone_utc_plus_2(); }
};

TEST_P(TimeTextTest, FormatsInLocalTime) {
  const TimeTextCase& c = GetParam();
  EXPECT_EQ(format_time(c.seconds, c.format), QString(c.expected));
}

// Seconds are rounded to whole milliseconds first and then cut to hundredths: 0.999 stays .99,
// while 0.9996 becomes 1.000 and carries into the next second. The first rounding also absorbs the
// inexactness of 0.29 in a double this large. Times before the epoch keep a positive fraction:
// -1.5 is 58.50 of the minute before. NaN and times outside the calendar give an empty text.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, TimeTextTest,
    ::testing::Values(
        TimeTextCase{"detailed", T0 + 0.29, DT_FORMAT_DETAILED, "15.11.2023 00:13:20.29"},
        TimeTextCase{"hundredths_cut_not_rounded", T0 + 0.999, DT_FORMAT_DETAILED,
                     "15.11.2023 00:13:20.99"},
        TimeTextCase{"sub_millisecond_rounds_to_next_second", T0 + 0.9996, DT_FORMAT_DETAILED,
                     "15.11.2023 00:13:21.00"},
        TimeTextCase{"whole_second", T0 + 1, DT_FORMAT_TIME_4, "00:13:21.00"},
        TimeTextCase{"just_before_local_midnight", 1700085599.999, DT_FORMAT_DETAILED,
                     "15.11.2023 23:59:59.99"},
        TimeTextCase{"local_midnight_is_utc_22h", 1700085600, DT_FORMAT_DETAILED,
                     "16.11.2023 00:00:00.00"},
        TimeTextCase{"date", T0, DT_FORMAT_DATE, "15.11.2023"},
        TimeTextCase{"date_time", T0, DT_FORMAT_DATE_TIME_1, "15.11 00:13"},
        TimeTextCase{"hours_minutes", T0, DT_FORMAT_TIME_1, "00:13"},
        TimeTextCase{"before_epoch", -1.5, DT_FORMAT_DETAILED, "01.01.1970 01:59:58.50"},
        TimeTextCase{"nan_gives_nothing", std::numeric_limits<double>::quiet_NaN(),
                     DT_FORMAT_DETAILED, ""},
        TimeTextCase{"beyond_any_calendar_gives_nothing", 1e300, DT_FORMAT_DETAILED, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeText, DetailedSplitsAtTheLastDot) {
  test::use_local_zone_utc_plus_2();
  const SplitTimeText split = split_detailed_time(T0 + 0.07);
  // The date contains dots as well, so splitting at the first one would cut it after the day.
  EXPECT_EQ(split.main, QString("15.11.2023 00:13:20"));
  EXPECT_EQ(split.hundredths, QString("07"));
}

// --- tree levels ----------------------------------------------------------------------

QJsonObject labels(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  // A JSON object does not keep the order of insertion, so the order of the pairs in a case has no
  // influence on the levels.
  QJsonObject object;
  for (const auto& [name, value] : pairs) object.insert(name, value);
  return object;
}

QStringList texts(const QList<SeriesLevel>& levels) {
  QStringList result;
  for (const SeriesLevel& level : levels) result.append(level.text);
  return result;
}

// Labels of one series, the display mode and the level texts expected from the top of the tree
// down.
struct LevelsCase {
  const char* name;
  QJsonObject labels;
  bool pipeline_mode;
  QStringList expected;
};

class SeriesLevelsTest : public ::testing::TestWithParam<LevelsCase> {};

TEST_P(SeriesLevelsTest, OrdersLevelsAndNamesThem) {
  const LevelsCase& c = GetParam();
  const QList<SeriesLevel> levels = series_levels(c.labels, c.pipeline_mode);
  EXPECT_EQ(texts(levels), c.expected);
  // last() needs a non-empty list. The deepest level carries the key of the full label set, which
  // ties a tree row to its series in an answer.
  if (!levels.isEmpty()) {
    EXPECT_EQ(levels.last().key, api::series_key(c.labels));
  }
}

// The pipeline comes first, then the metric's display name, then the other labels ordered by label
// name: class_name before roi_name puts "person" above "gate". The source is shown in pipeline
// mode alone, at the end. A missing label leaves no gap, an unknown metric shows its raw name, and
// a label value that is itself a known metric is shown by that metric's display name.
INSTANTIATE_TEST_SUITE_P(
    Levels, SeriesLevelsTest,
    ::testing::Values(LevelsCase{"labels_by_name_source_hidden",
                                 labels({{"__name__", "detection.objects_in_roi.max5s_val"},
                                         {"pipeline", "p1"},
                                         {"source", "cam1"},
                                         {"roi_name", "gate"},
                                         {"class_name", "person"}}),
                                 false,
                                 {"p1", "Objects in ROIs (5s)", "person", "gate"}},
                      LevelsCase{"pipeline_mode_adds_source_last",
                                 labels({{"__name__", "alert_val"},
                                         {"pipeline", "p1"},
                                         {"source", "cam1"},
                                         {"_type_spec", "intrusion"}}),
                                 true,
                                 {"p1", "Alerts", "intrusion", "cam1"}},
                      LevelsCase{"missing_pipeline_left_out",
                                 labels({{"__name__", "detection.line_crossing.sum5s_val"},
                                         {"lc_name", "door"}}),
                                 false,
                                 {"Line Crossings (5s)", "door"}},
                      LevelsCase{"unknown_metric_by_name",
                                 labels({{"__name__", "x.y"}, {"pipeline", "p2"}}),
                                 false,
                                 {"p2", "x.y"}},
                      LevelsCase{"value_naming_a_metric_shows_its_name",
                                 labels({{"__name__", "x.y"}, {"event_type", "pipeline.fps_val"}}),
                                 false,
                                 {"x.y", "Pipeline performance"}},
                      LevelsCase{"nothing_to_show", labels({{"source", "cam1"}}), false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SeriesLevels, SharedPrefixesShareKeysAndSourceStillSeparatesSeries) {
  const QJsonObject a = labels({{"__name__", "m"}, {"pipeline", "p1"}, {"source", "cam1"}});
  const QJsonObject b = labels({{"__name__", "m"}, {"pipeline", "p1"}, {"source", "cam2"}});
  const QList<SeriesLevel> la = series_levels(a, false);
  const QList<SeriesLevel> lb = series_levels(b, false);
  ASSERT_EQ(la.size(), 2);
  ASSERT_EQ(lb.size(), 2);
  // The upper level has the same key, so both series meet under one node. The lower ones show the
  // same text, but the hidden source keeps their keys apart; without that the two series would
  // merge.
  EXPECT_EQ(la[0].key, lb[0].key);
  EXPECT_NE(la[1].key, lb[1].key);
}

// --- snapping -----------------------------------------------------------------------

api::SeriesMap answer_with(api::SeriesKey key, std::initializer_list<qint64> ends) {
  // Samples last 5 s each and are written as end, value, start and text, with times in
  // milliseconds.
  api::Series series;
  for (const qint64 end : ends) series.v.append({end, 1, end - 5000, {}});
  return {{key, series}};
}

TEST(Snapping, FirstSelectedRowWithSamplesGivesNearestEnd) {
  // The third field marks a row as selected, the second is the key looked up in the answer.
  const QList<RowEntry> rows{
      {"a", 1, false, 0, 10}, {"b", 2, true, 10, 20}, {"c", 3, true, 20, 30}};
  api::SeriesMap answer = answer_with(1, {100'000});
  answer.insert(answer_with(3, {99'000, 104'000, 96'000}));
  // Row b has no samples: c is the first selected row with some.
  EXPECT_DOUBLE_EQ(sticky_time(rows, answer, 100'500, 90), 99);
  // Equal distances: the first of them.
  EXPECT_DOUBLE_EQ(sticky_time(rows, answer_with(3, {98'000, 102'000}), 100'000, 90), 98);
}

TEST(Snapping, WithoutSelectedRowsThePickItselfOrTheWindowStart) {
  const QList<RowEntry> rows{{"a", 1, false, 0, 10}};
  // With nothing to snap to, the pick is returned in seconds. A pick of zero or less counts as
  // none and gives the window start, the last argument.
  EXPECT_DOUBLE_EQ(sticky_time(rows, answer_with(1, {100'000}), 100'500, 90), 100.5);
  EXPECT_DOUBLE_EQ(sticky_time({}, {}, 0, 90), 90);
  EXPECT_DOUBLE_EQ(sticky_time({{"a", 1, true, 0, 10}}, {}, -5, 90), 90);
}

// --- samples to pixel columns ------------------------------------------------------

struct Sample {
  // Times in milliseconds; the shade is already reduced to a whole step.
  qint64 start, end;
  int shade;
};

// What drawing every sample on its own would leave: per column the lightest
// shade whose line covers the column's centre.
std::vector<int> reference_columns(const std::vector<Sample>& samples, const TimeScale& scale) {
  const int width = int(scale.width);
  std::vector<int> columns(width, -1);
  for (const Sample& s : samples) {
    const double x0 = scale.x(double(s.start) / 1000);
    // A line is at least 2 px wide, so a short sample stays visible when zoomed far out.
    const double x1 = x0 + std::max(2.0, scale.x(double(s.end) / 1000) - x0);
    // A column belongs to a sample when its centre lies in the half-open stretch from x0 to x1, so
    // samples that touch do not both claim it. Where several cover it, the highest shade wins
    // whatever their order.
    for (int c = 0; c < width; ++c)
      if (c + 0.5 >= x0 && c + 0.5 < x1) columns[c] = std::max(columns[c], s.shade);
  }
  return columns;
}

std::vector<int> run_columns(const std::vector<BarRun>& runs, int width) {
  // Spreads the runs back over columns, with x1 excluded and -1 for columns left undrawn. A run
  // must lie within the width, as the index is not checked here.
  std::vector<int> columns(width, -1);
  for (const BarRun& run : runs)
    for (int c = run.x0; c < run.x1; ++c) columns[c] = run.shade;
  return columns;
}

DrawableSpans spans_of(const std::vector<Sample>& samples) {
  DrawableSpans spans;
  for (const Sample& s : samples) spans.add(s.start, s.end, s.shade);
  // Closes the build: samples are added first, then finish() is called once, and only then are
  // runs collected.
  spans.finish();
  return spans;
}

TEST(DrawableSpans, OneSecondSampleOnTwoDaysIsTwoPixelsWide) {
  // One pixel stands for 172.8 s, so a one-second sample would cover about 0.006 px without the
  // minimum width. It starts halfway through the range, at x = 500.
  const TimeScale scale{T0, T0 + 2 * DAY, 1000};
  const qint64 start = qint64(T0 + DAY) * 1000;
  std::vector<qint8> columns;
  std::vector<BarRun> runs;
  spans_of({{start, start + 1000, 3}}).collect_runs(scale, columns, runs);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].x1 - runs[0].x0, 2);
  EXPECT_EQ(runs[0].x0, 500);
  EXPECT_EQ(runs[0].shade, 3);
  // The column buffer is scratch space that is handed back filled with -1, so the next call can
  // use it without clearing it.
  EXPECT_TRUE(std::all_of(columns.begin(), columns.end(), [](qint8 c) { return c == -1; }));
}

TEST(DrawableSpans, MatchesPerSampleDrawingAtEveryZoomAndStaysWithinPixels) {
  // A fixed seed gives the same shades on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> shade(0, MAX_SHADE);
  std::vector<Sample> samples;
  const qint64 day_ms = qint64(DAY) * 1000;
  const qint64 start_ms = qint64(T0) * 1000;
  // A day of 5 s samples makes 17,280, and one more per minute overlaps two of them, so the choice
  // between shades is exercised.
  for (qint64 end = start_ms + 5000; end <= start_ms + day_ms; end += 5000) {
    samples.push_back({end - 5000, end, shade(random)});
    if (end % 60'000 == 0) samples.push_back({end - 10'000, end, shade(random)});  // overlaps
  }
  // Added last although it starts first, so the samples do not arrive in order of time. It also
  // spans many others, and a search that looks only at nearby start times would miss it.
  samples.push_back({start_ms - 3600'000, start_ms + 7200'000, 1});  // starts before the range
  const DrawableSpans spans = spans_of(samples);
  // Both buffers are reused for all ten combinations, so anything left behind by one call would
  // show up in the next comparison.
  std::vector<qint8> columns;
  std::vector<BarRun> runs;
  // From a day on 97 px, with about 178 samples per column, down to 20 s on 1013 px, where one
  // sample spans some 250 columns.
  for (const double length : {DAY, 6 * 3600.0, 3600.0, 300.0, 20.0}) {
    for (const int width : {97, 1013}) {
      // Off the samples' 5 s grid, so no sample edge lands exactly on a
      // pixel centre where rounding could go either way.
      const TimeScale scale{T0 + 1800.3, T0 + 1800.3 + length, double(width)};
      spans.collect_runs(scale, columns, runs);
      // The number of runs is bounded by the columns, however many samples lie beneath them.
      EXPECT_LE(int(runs.size()), width) << length << " s over " << width << " px";
      EXPECT_EQ(run_columns(runs, width), reference_columns(samples, scale))
          << length << " s over " << width << " px";
    }
  }
}

TEST(DrawableSpans, JunkTimesAndValuesNeitherCrashNorDrawOutside) {
  // The distance between these two does not fit a qint64, so a sample using both shows up an
  // integer subtraction of its times.
  constexpr qint64 big = std::numeric_limits<qint64>::max();
  constexpr qint64 small = std::numeric_limits<qint64>::min();
  api::Series series;
  series.m = labels({{"__name__", "alert_val"}});
  const qint64 at = qint64(T0 + 50) * 1000;
  series.v = {{at + 1000, 4, at, {}},                                         // fine
              {at - 1000, 5, at + 2000, {}},                                  // ends before start
              {big, 6, small, {}},                                            // covers everything
              {0, 7, 0, {}},                                                  // the epoch
              {at, std::numeric_limits<double>::quiet_NaN(), at - 1000, {}},  // no number
              {at, 0, at - 1000, QStringLiteral("n/a")},                      // text no number
              {at, 2.7, at - 1000, QStringLiteral("2.7")},
              {at - 90'000, 1, at - 95'000, {}}};  // out of time order
  const DrawableSpans spans = DrawableSpans::from_series(series);
  // Counts every point of the series, including those that cannot be drawn.
  EXPECT_EQ(spans.point_count, 8);
  // Two of the eight are left out: the NaN, and the zero whose text is not a number. Odd or
  // reversed times alone do not remove a sample.
  EXPECT_EQ(spans.size(), 6);
  EXPECT_EQ(spans.group, MetricsColorGroup::ALERT);
  std::vector<qint8> columns;
  std::vector<BarRun> runs;
  // At width 0 the three checks below cannot hold together for any run, so the list has to be
  // empty; width 1 is the smallest that can show something.
  for (const double width : {0.0, 1.0, 640.0}) {
    spans.collect_runs({T0, T0 + 100, width}, columns, runs);
    for (const BarRun& run : runs) {
      EXPECT_GE(run.x0, 0);
      EXPECT_LE(run.x1, int(width));
      EXPECT_LT(run.x0, run.x1);
    }
  }
  // The sample covering all time is there under the others everywhere.
  spans.collect_runs({T0, T0 + 100, 640}, columns, runs);
  // Keeps front() and back() from being called on an empty list.
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs.front().x0, 0);
  EXPECT_EQ(runs.back().x1, 640);
  // A range running backwards draws nothing rather than garbage.
  spans.collect_runs({T0 + 100, T0, 640}, columns, runs);
  // The runs from the call before must be cleared as well, since the same vector is passed in
  // again.
  EXPECT_TRUE(runs.empty());
}

}  // namespace
