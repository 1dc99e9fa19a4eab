// Date arithmetic of the range controls: named periods at week, month, year
// and DST boundaries (a fixed zone, the machine's zone, and the machine's
// local time forced into a DST zone), quick ranges, steps and zoom.

#include <gtest/gtest.h>

#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "playback/panel/time_ranges.h"

using namespace corvexa::playback;

namespace {

// Texts with an offset name an instant; texts without one are wall-clock
// times of the machine's zone.
QDateTime parse(const char* text) {
  // An invalid text is reported with its content, but the invalid time is still returned and the
  // test goes on, so further mismatches may follow the first failure.
  QDateTime time = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
  EXPECT_TRUE(time.isValid()) << text;
  return time;
}

// Prints the time in its own zone and in UTC. The text of a local time has no offset, so in the
// repeated hour of autumn only the UTC part tells two instants apart.
std::string shown(const QDateTime& time) {
  return time.toString(Qt::ISODateWithMs).toStdString() + " (" +
         time.toUTC().toString(Qt::ISODateWithMs).toStdString() + ")";
}

using RangeOf = std::function<std::optional<DateRange>(const QDateTime&)>;

// Wraps a period id as a function of the current time, so that the case tables can hold named
// periods and quick ranges in the same field.
RangeOf period(int id) {
  return [id](const QDateTime& now) { return named_period_range(id, now); };
}
// The plain DateRange converts to an engaged optional here, which lets quick ranges go through the
// same checks as named periods.
RangeOf last_seconds(qint64 seconds) {
  return [seconds](const QDateTime& now) { return last_seconds_range(seconds, now); };
}

// One range computation: the time it runs at and the limits it must give. The texts stay unparsed
// until the test runs, so wall-clock times are read in the zone in force at that point.
struct PeriodCase {
  const char* name;
  const char* now;
  RangeOf range;
  const char* from;  // "now" for the current time
  const char* to;
};

void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }

// What each case expects of a range computed at `now`, in now's own zone.
void expect_range(const PeriodCase& c, const QDateTime& now) {
  // An empty result ends only this helper, so it protects the accesses below but would not stop
  // code that a caller ran after it.
  const std::optional<DateRange> range = c.range(now);
  ASSERT_TRUE(range);
  // The QByteArray makes this a comparison of text; comparing the two char pointers directly would
  // test addresses.
  const QDateTime from = QByteArray(c.from) == "now" ? now : parse(c.from);
  const QDateTime to = QByteArray(c.to) == "now" ? now : parse(c.to);
  // Compares instants instead of QDateTime fields, because the expected value may carry a fixed
  // offset while the result carries a named zone.
  EXPECT_EQ(range->first.toMSecsSinceEpoch(), from.toMSecsSinceEpoch())
      << "from " << shown(range->first) << ", expected " << shown(from);
  EXPECT_EQ(range->second.toMSecsSinceEpoch(), to.toMSecsSinceEpoch())
      << "to " << shown(range->second) << ", expected " << shown(to);
  // Equal instants are not enough: the result must also keep the kind of time that came in, or
  // later calendar steps on it would follow other rules.
  EXPECT_EQ(range->first.timeSpec(), now.timeSpec());
  EXPECT_EQ(range->second.timeSpec(), now.timeSpec());
  // Only this kind of time names a specific zone, so the zones are compared just here; local time
  // has already been covered by the checks above.
  if (now.timeSpec() == Qt::TimeZone) {
    EXPECT_EQ(range->first.timeZone(), now.timeZone());
  }
}

// Europe/Berlin in 2026: summer time from Sun 29 March 02:00 (to 03:00)
// until Sun 25 October 03:00 (back to 02:00).
const PeriodCase BERLIN_CASES[] = {
    {"previous_week_on_wednesday", "2026-03-25T10:00:00+01:00", period(16),
     "2026-03-16T00:00:00+01:00", "2026-03-22T23:59:59.999+01:00"},
    {"previous_week_on_monday_midnight", "2026-03-23T00:00:00+01:00", period(16),
     "2026-03-16T00:00:00+01:00", "2026-03-22T23:59:59.999+01:00"},
    {"previous_week_on_sunday_evening", "2026-03-22T23:59:00+01:00", period(16),
     "2026-03-09T00:00:00+01:00", "2026-03-15T23:59:59.999+01:00"},
    {"previous_week_holding_summer_time_start", "2026-04-01T10:00:00+02:00", period(16),
     "2026-03-23T00:00:00+01:00", "2026-03-29T23:59:59.999+02:00"},
    {"previous_week_across_new_year", "2026-01-01T09:00:00+01:00", period(16),
     "2025-12-22T00:00:00+01:00", "2025-12-28T23:59:59.999+01:00"},
    {"this_week_on_sunday_of_summer_time_start", "2026-03-29T23:00:00+02:00", period(20),
     "2026-03-23T00:00:00+01:00", "now"},
    {"this_week_across_new_year", "2026-01-02T12:00:00+01:00", period(20),
     "2025-12-29T00:00:00+01:00", "now"},
    {"today_on_summer_time_start", "2026-03-29T12:00:00+02:00", period(19),
     "2026-03-29T00:00:00+01:00", "now"},
    {"yesterday_of_23_hours", "2026-03-30T08:00:00+02:00", period(13), "2026-03-29T00:00:00+01:00",
     "2026-03-29T23:59:59.999+02:00"},
    {"day_before_yesterday_of_25_hours", "2026-10-27T12:00:00+01:00", period(14),
     "2026-10-25T00:00:00+02:00", "2026-10-25T23:59:59.999+01:00"},
    {"yesterday_across_month_end", "2026-03-01T00:30:00+01:00", period(13),
     "2026-02-28T00:00:00+01:00", "2026-02-28T23:59:59.999+01:00"},
    {"previous_month_february", "2026-03-01T00:00:00+01:00", period(17),
     "2026-02-01T00:00:00+01:00", "2026-02-28T23:59:59.999+01:00"},
    {"previous_month_leap_february", "2028-03-05T10:00:00+01:00", period(17),
     "2028-02-01T00:00:00+01:00", "2028-02-29T23:59:59.999+01:00"},
    {"previous_month_across_year", "2026-01-15T10:00:00+01:00", period(17),
     "2025-12-01T00:00:00+01:00", "2025-12-31T23:59:59.999+01:00"},
    {"previous_month_holding_summer_time_start", "2026-04-10T10:00:00+02:00", period(17),
     "2026-03-01T00:00:00+01:00", "2026-03-31T23:59:59.999+02:00"},
    {"this_month_on_its_first_moment", "2026-05-01T00:00:00+02:00", period(21), "now", "now"},
    {"last_24_hours_are_a_calendar_day_at_summer_time_start", "2026-03-30T00:30:00+02:00",
     period(8), "2026-03-29T00:30:00+01:00", "now"},
    {"last_24_hours_are_a_calendar_day_at_summer_time_end", "2026-10-26T01:30:00+01:00", period(8),
     "2026-10-25T01:30:00+02:00", "now"},
    {"last_7_days_across_summer_time_start", "2026-04-02T12:00:00+02:00", period(10),
     "2026-03-26T12:00:00+01:00", "now"},
    {"last_30_days_across_summer_time_start", "2026-04-15T12:00:00+02:00", period(11),
     "2026-03-16T12:00:00+01:00", "now"},
    {"last_5_minutes_are_elapsed_across_the_gap", "2026-03-29T03:02:00+02:00", period(1),
     "2026-03-29T01:57:00+01:00", "now"},
    {"last_12_hours_are_elapsed_across_the_repeated_hour", "2026-10-25T12:00:00+01:00", period(7),
     "2026-10-25T01:00:00+02:00", "now"},
    {"quick_24h_is_elapsed_time_at_summer_time_start", "2026-03-30T00:30:00+02:00",
     last_seconds(86400), "2026-03-28T23:30:00+01:00", "now"},
};

// America/Santiago skips midnight: 6 September 2026 begins at 01:00.
const PeriodCase SANTIAGO_CASES[] = {
    {"today_begins_at_one_when_midnight_is_skipped", "2026-09-06T10:00:00-03:00", period(19),
     "2026-09-06T01:00:00-03:00", "now"},
    {"yesterday_begins_at_one_when_midnight_is_skipped", "2026-09-07T10:00:00-03:00", period(13),
     "2026-09-06T01:00:00-03:00", "2026-09-06T23:59:59.999-03:00"},
    {"day_before_ends_just_before_the_skipped_midnight", "2026-09-07T10:00:00-03:00", period(14),
     "2026-09-05T00:00:00-04:00", "2026-09-05T23:59:59.999-04:00"},
};

// Wall-clock times of the machine's zone, away from the usual DST dates.
const PeriodCase MACHINE_CASES[] = {
    {"previous_week_on_wednesday", "2026-12-16T10:00:00", period(16), "2026-12-07T00:00:00",
     "2026-12-13T23:59:59.999"},
    {"previous_week_across_new_year", "2027-01-01T09:00:00", period(16), "2026-12-21T00:00:00",
     "2026-12-27T23:59:59.999"},
    {"this_week_on_monday_midnight", "2026-12-14T00:00:00", period(20), "now", "now"},
    {"this_week_on_sunday", "2026-12-20T18:00:00", period(20), "2026-12-14T00:00:00", "now"},
    {"yesterday_on_first_of_month", "2026-12-01T08:00:00", period(13), "2026-11-30T00:00:00",
     "2026-11-30T23:59:59.999"},
    {"day_before_yesterday_across_year", "2027-01-02T08:00:00", period(14), "2026-12-31T00:00:00",
     "2026-12-31T23:59:59.999"},
    {"previous_month_across_year", "2027-01-10T12:00:00", period(17), "2026-12-01T00:00:00",
     "2026-12-31T23:59:59.999"},
    {"previous_month_of_30_days", "2026-12-31T23:59:59", period(17), "2026-11-01T00:00:00",
     "2026-11-30T23:59:59.999"},
    {"this_month", "2026-12-16T10:00:00", period(21), "2026-12-01T00:00:00", "now"},
    {"today", "2026-12-16T10:00:00", period(19), "2026-12-16T00:00:00", "now"},
    {"last_24_hours", "2026-12-16T10:00:00", period(8), "2026-12-15T10:00:00", "now"},
    {"last_2_days", "2026-12-16T10:00:00", period(9), "2026-12-14T10:00:00", "now"},
    {"last_30_days_across_month", "2026-12-16T10:00:00", period(11), "2026-11-16T10:00:00", "now"},
    {"last_15_minutes_across_midnight", "2026-12-16T00:10:00", period(2), "2026-12-15T23:55:00",
     "now"},
    {"last_3_hours", "2026-12-16T10:00:00", period(5), "2026-12-16T07:00:00", "now"},
};

// GoogleTest uses these as test names, so within a table they must be unique and made of letters,
// digits and underscores.
std::string case_name(const ::testing::TestParamInfo<PeriodCase>& info) { return info.param.name; }

// Runs a table in a named zone that is carried by the QDateTime itself, so the outcome does not
// depend on the zone of the machine.
class FixedZonePeriodTest : public ::testing::TestWithParam<PeriodCase> {
protected:
  static void run(const char* zone) {
    const QTimeZone tz(zone);
    // The zone is invalid when the system's time zone data does not know it; the message then
    // names the zone instead of leaving a row of odd mismatches.
    ASSERT_TRUE(tz.isValid()) << zone;
    // The parsed text has only a fixed offset, which knows no summer time. Converting it keeps the
    // instant and adds the zone's rules, so that Monday 23 March can come out at +01:00 for a
    // current time at +02:00.
    expect_range(GetParam(), parse(GetParam().now).toTimeZone(tz));
  }
};

class BerlinPeriodTest : public FixedZonePeriodTest {};
// Days follow the calendar, not a count of 24 hours. At 00:30 on 30 March, "Last 24 hours" starts
// at 00:30 on the 29th, only 23 elapsed hours earlier, while the quick range of 86400 s goes back
// to 23:30 on the 28th.
TEST_P(BerlinPeriodTest, FollowsTheCalendarOfTheZone) { run("Europe/Berlin"); }
INSTANTIATE_TEST_SUITE_P(PanelPeriods, BerlinPeriodTest, ::testing::ValuesIn(BERLIN_CASES),
                         case_name);

class SantiagoPeriodTest : public FixedZonePeriodTest {};
// The day before ends at 23:59:59.999-04:00 and the next begins at 01:00-03:00. These instants are
// one millisecond apart, so the days neither overlap nor leave a gap although midnight does not
// exist.
TEST_P(SantiagoPeriodTest, DaysStartAtTheirFirstValidMoment) { run("America/Santiago"); }
INSTANTIATE_TEST_SUITE_P(PanelPeriods, SantiagoPeriodTest, ::testing::ValuesIn(SANTIAGO_CASES),
                         case_name);

class MachineZonePeriodTest : public ::testing::TestWithParam<PeriodCase> {};
TEST_P(MachineZonePeriodTest, FollowsTheLocalCalendar) {
  const QDateTime now = parse(GetParam().now);
  // The table's texts must have no offset. One that had would parse to another kind of time and no
  // longer test the machine's own calendar.
  ASSERT_EQ(now.timeSpec(), Qt::LocalTime);
  expect_range(GetParam(), now);
}
INSTANTIATE_TEST_SUITE_P(PanelPeriods, MachineZonePeriodTest, ::testing::ValuesIn(MACHINE_CASES),
                         case_name);

// The window computes in local time: the same rules must hold when the
// machine's own zone changes to summer time. Each test case runs in its own
// process; the zone is put back for a run of the whole executable.
class LocalBerlinPeriodTest : public ::testing::TestWithParam<PeriodCase> {
protected:
  void SetUp() override {
    // Must be read before TZ is replaced. The value is copied into a QByteArray because the
    // pointer from getenv may not survive a change of the environment.
    const char* tz = std::getenv("TZ");
    // Keeps an unset TZ apart from an empty one, since the two have to be restored in different
    // ways.
    saved_ = tz ? std::optional<QByteArray>(tz) : std::nullopt;
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read TZ again; changing the variable alone need not affect local time
    // conversions.
    tzset();
  }
  void TearDown() override {
    // An unset variable has to be removed again, not set to an empty text, which would itself
    // count as a choice of zone.
    if (saved_)
      qputenv("TZ", *saved_);
    else
      qunsetenv("TZ");
    // Needed here as well, so that later tests in the same process compute in the restored zone.
    tzset();
  }
  std::optional<QByteArray> saved_;
};
TEST_P(LocalBerlinPeriodTest, FollowsTheLocalCalendarAcrossDst) {
  // Converted only now, after SetUp has switched the zone. The text's offset fixes the instant,
  // and the result is a plain local time with no zone object attached.
  const QDateTime now = parse(GetParam().now).toLocalTime();
  // If the switch had no effect, the comparisons below would fail for reasons unrelated to the
  // ranges. A machine still on UTC, for instance, gives an offset of 0 where the text says 3600 or
  // 7200 seconds.
  ASSERT_EQ(now.offsetFromUtc(), parse(GetParam().now).offsetFromUtc())
      << "the local zone did not become Europe/Berlin";
  expect_range(GetParam(), now);
}
// Uses the same table as the fixed-zone test, so local time and an explicit Europe/Berlin zone are
// held to identical results.
INSTANTIATE_TEST_SUITE_P(PanelPeriods, LocalBerlinPeriodTest, ::testing::ValuesIn(BERLIN_CASES),
                         case_name);

TEST(PanelNamedPeriods, MenuOrderAndIds) {
  QStringList entries;
  // The list holds only real periods; the separators of the menu do not appear in it, though their
  // places show as gaps in the ids.
  for (const NamedPeriod& p : INTERVALS())
    entries << QStringLiteral("%1 %2").arg(p.id).arg(QString::fromLatin1(p.text));
  EXPECT_EQ(entries,
            (QStringList{"1 Last 5 minutes", "2 Last 15 minutes", "3 Last 30 minutes",
                         "4 Last 1 hour", "5 Last 3 hours", "6 Last 6 hours", "7 Last 12 hours",
                         "8 Last 24 hours", "9 Last 2 days", "10 Last 7 days", "11 Last 30 days",
                         "13 Yesterday", "14 Day before yesterday", "16 Previous week",
                         "17 Previous month", "19 Today", "20 This week", "21 This month"}));
  const QDateTime now = parse("2026-12-16T10:00:00");
  // The gaps 12, 15 and 18 and the ids just outside both ends must give no range, so a caller has
  // to check the optional before using it.
  for (const int unknown : {0, 12, 15, 18, 22}) EXPECT_FALSE(named_period_range(unknown, now));
}

// Steps and zoom, in whole and fractional seconds since the epoch.
struct MoveCase {
  const char* name;
  double from, to;
  std::function<std::optional<DateRange>(const DateRange&)> move;
  std::optional<std::pair<double, double>> expected;  // none: nothing happens
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

// Rounds to the nearest millisecond. A value such as T0 + 20.004 has no exact double, and cutting
// it off could land one millisecond short.
QDateTime at(double seconds) {
  return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000), Qt::LocalTime);
}

// Halves the range around the cursor, or around its middle without one. The length must exceed 20
// s: 20.004 s becomes 10.002 s around 10.002, from 5.001 to 15.003, while exactly 20 s gives no
// range.
auto zoom_in(std::optional<double> cursor) {
  return [cursor](const DateRange& r) { return zoom_in_range(r, cursor); };
}
// With a cursor the length doubles around it; without one the old length is added on both sides,
// which triples an hour. Long ranges are limited: 40 days become 30 around the cursor, or gain 15
// days on each side without one. At 64 days nothing happens.
auto zoom_out(std::optional<double> cursor) {
  return [cursor](const DateRange& r) { return zoom_out_range(r, cursor); };
}
// The sign gives the direction and the size the fraction: for an hour, -4 moves both ends back by
// 3600 / 4 = 900 s. A step has no refusing case, so its plain range is wrapped to fit the table's
// signature.
auto step(int divisor) {
  return [divisor](const DateRange& r) { return std::optional(step_range(r, divisor)); };
}

constexpr double T0 = 1790000000;  // a Tuesday in September 2026
// A day of fixed length: steps and zoom work in elapsed time, so the expected limits hold even
// when a long range crosses a clock change in the machine's zone.
constexpr double DAY = 86400;

class RangeMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(RangeMoveTest, MovesOrZoomsTheRange) {
  const MoveCase& c = GetParam();
  const std::optional<DateRange> moved = c.move({at(c.from), at(c.to)});
  // Cases without an expected range end here, because the checks below dereference it.
  if (!c.expected) {
    // The message is evaluated only when the check fails, that is when moved holds a value, so the
    // dereference never meets an empty optional.
    EXPECT_FALSE(moved) << moved->first.toMSecsSinceEpoch();
    return;
  }
  ASSERT_TRUE(moved);
  // The expected seconds are rounded in the same way as at() rounds the input, so both sides are
  // whole milliseconds and can be compared exactly.
  EXPECT_EQ(moved->first.toMSecsSinceEpoch(), std::llround(c.expected->first * 1000));
  EXPECT_EQ(moved->second.toMSecsSinceEpoch(), std::llround(c.expected->second * 1000));
}

using Span = std::pair<double, double>;

INSTANTIATE_TEST_SUITE_P(
    PanelMoves, RangeMoveTest,
    ::testing::Values(
        MoveCase{"step_back_whole", T0, T0 + 3600, step(-1), Span{T0 - 3600, T0}},
        MoveCase{"step_back_quarter", T0, T0 + 3600, step(-4), Span{T0 - 900, T0 + 2700}},
        MoveCase{"step_forward_quarter", T0, T0 + 3600, step(4), Span{T0 + 900, T0 + 4500}},
        MoveCase{"step_forward_whole", T0, T0 + 3600, step(1), Span{T0 + 3600, T0 + 7200}},
        MoveCase{"step_quarter_of_odd_range_keeps_milliseconds", T0, T0 + 10, step(4),
                 Span{T0 + 2.5, T0 + 12.5}},
        MoveCase{"zoom_in_30s_around_cursor", T0, T0 + 30, zoom_in(T0 + 20),
                 Span{T0 + 12.5, T0 + 27.5}},
        MoveCase{"zoom_in_15s_does_nothing", T0, T0 + 15, zoom_in(T0 + 5), std::nullopt},
        MoveCase{"zoom_in_20s_does_nothing", T0, T0 + 20, zoom_in(std::nullopt), std::nullopt},
        MoveCase{"zoom_in_just_over_20s", T0, T0 + 20.004, zoom_in(std::nullopt),
                 Span{T0 + 5.001, T0 + 15.003}},
        MoveCase{"zoom_in_hour_keeps_middle", T0, T0 + 3600, zoom_in(std::nullopt),
                 Span{T0 + 900, T0 + 2700}},
        MoveCase{"zoom_in_cursor_with_fraction", T0, T0 + 40, zoom_in(T0 + 1.25),
                 Span{T0 - 8.75, T0 + 11.25}},
        MoveCase{"zoom_out_40_days_around_cursor_gives_30_days", T0, T0 + 40 * DAY,
                 zoom_out(T0 + 10 * DAY), Span{T0 - 5 * DAY, T0 + 25 * DAY}},
        MoveCase{"zoom_out_40_days_without_cursor_gives_70_days", T0, T0 + 40 * DAY,
                 zoom_out(std::nullopt), Span{T0 - 15 * DAY, T0 + 55 * DAY}},
        MoveCase{"zoom_out_30_days_is_not_capped", T0, T0 + 30 * DAY, zoom_out(T0),
                 Span{T0 - 30 * DAY, T0 + 30 * DAY}},
        MoveCase{"zoom_out_hour_without_cursor_triples", T0, T0 + 3600, zoom_out(std::nullopt),
                 Span{T0 - 3600, T0 + 7200}},
        MoveCase{"zoom_out_hour_around_cursor_doubles", T0, T0 + 3600, zoom_out(T0 + 600),
                 Span{T0 - 3000, T0 + 4200}},
        MoveCase{"zoom_out_64_days_does_nothing", T0, T0 + 64 * DAY, zoom_out(std::nullopt),
                 std::nullopt},
        MoveCase{"zoom_out_just_under_64_days", T0, T0 + 64 * DAY - 1, zoom_out(std::nullopt),
                 Span{T0 - 15 * DAY, T0 + 79 * DAY - 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PanelQuickRangeArithmetic, AreElapsedSecondsEndingNow) {
  // The fraction shows that the end is passed through unrounded and that the start keeps the same
  // milliseconds.
  const QDateTime now = at(T0 + 0.25);
  for (const qint64 seconds : {900, 1800, 3600, 21600, 86400}) {
    const DateRange range = last_seconds_range(seconds, now);
    EXPECT_EQ(range.second, now);
    // msecsTo measures elapsed time, so a clock change inside the range must not alter the length,
    // in contrast to the named "Last 24 hours".
    EXPECT_EQ(range.first.msecsTo(range.second), seconds * 1000) << seconds;
  }
}

}  // namespace
