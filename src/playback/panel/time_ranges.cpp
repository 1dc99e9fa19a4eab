/*
 * Turns period ids, steps and zoom requests into pairs of moments. Calendar spans are built from
 * the starts of days, so their length follows the calendar, while elapsed periods subtract seconds
 * from now. Zooming around a cursor works in epoch milliseconds and converts back to the caller's
 * zone; steps and zooming around the middle shift the two ends directly. Nothing is kept between
 * calls except the constant list of periods.
 */
#include "playback/panel/time_ranges.h"

#include <QTimeZone>
#include <cmath>

namespace corvexa::playback {
namespace {

// A moment shown in the zone of `like`, so results stay in the caller's zone.
QDateTime in_zone_of(qint64 msecs, const QDateTime& like) {
  const QDateTime utc = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
  switch (like.timeSpec()) {
    case Qt::TimeZone: return utc.toTimeZone(like.timeZone());
    case Qt::OffsetFromUTC: return utc.toOffsetFromUtc(like.offsetFromUtc());
    case Qt::UTC: return utc;
    case Qt::LocalTime: break;
  }
  return utc.toLocalTime();
}

// dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday (3) goes back two days and a
// Monday stays where it is.
QDate monday_of(const QDate& day) { return day.addDays(1 - day.dayOfWeek()); }

QDate first_of_month(const QDate& day) { return QDate(day.year(), day.month(), 1); }

// A calendar day (or week, or month) ends just before the next one starts.
QDateTime end_before(const QDate& next_day, const QDateTime& like) {
  // A next day starting at 00:00:00.000 gives 23:59:59.999. Working back from that start, not
  // forward by 24 hours, keeps days of 23 or 25 hours right.
  return start_of_day(next_day, like).addMSecs(-1);
}

DateRange calendar_span(const QDate& first, const QDate& next, const QDateTime& like) {
  return {start_of_day(first, like), end_before(next, like)};
}

// Elapsed time, not clock time; negative when the ends are swapped.
qint64 duration_ms(const DateRange& range) { return range.first.msecsTo(range.second); }

// Rounds to the nearest millisecond: 12.3456 s becomes 12346.
qint64 cursor_ms(double cursor) { return std::llround(cursor * 1000.0); }

DateRange around(qint64 centre_ms, qint64 half_ms, const QDateTime& like) {
  return {in_zone_of(centre_ms - half_ms, like), in_zone_of(centre_ms + half_ms, like)};
}

}  // namespace

const QList<NamedPeriod>& INTERVALS() {
  // Each id here needs a case in named_period_range, or choosing it would yield no range.
  static const QList<NamedPeriod> periods{
      {1, "Last 5 minutes"},
      {2, "Last 15 minutes"},
      {3, "Last 30 minutes"},
      {4, "Last 1 hour"},
      {5, "Last 3 hours"},
      {6, "Last 6 hours"},
      {7, "Last 12 hours"},
      {8, "Last 24 hours"},
      {9, "Last 2 days"},
      {10, "Last 7 days"},
      {11, "Last 30 days"},
      {13, "Yesterday"},
      {14, "Day before yesterday"},
      {16, "Previous week"},
      {17, "Previous month"},
      {19, "Today"},
      {20, "This week"},
      {21, "This month"},
  };
  return periods;
}

QDateTime start_of_day(const QDate& day, const QDateTime& like) {
  switch (like.timeSpec()) {
    case Qt::TimeZone: return day.startOfDay(like.timeZone());
    case Qt::OffsetFromUTC: return day.startOfDay(Qt::OffsetFromUTC, like.offsetFromUtc());
    case Qt::UTC: return day.startOfDay(Qt::UTC);
    case Qt::LocalTime: break;
  }
  return day.startOfDay(Qt::LocalTime);
}

DateRange last_seconds_range(qint64 seconds, const QDateTime& now) {
  return {now.addSecs(-seconds), now};
}

std::optional<DateRange> named_period_range(int id, const QDateTime& now) {
  const QDate today = now.date();
  const QDate monday = monday_of(today);
  const QDate month = first_of_month(today);
  switch (id) {
    case 1: return last_seconds_range(300, now);
    case 2: return last_seconds_range(900, now);
    case 3: return last_seconds_range(1800, now);
    case 4: return last_seconds_range(3600, now);
    case 5: return last_seconds_range(10800, now);
    case 6: return last_seconds_range(21600, now);
    case 7: return last_seconds_range(43200, now);
    case 8: return DateRange{now.addDays(-1), now};
    // addDays keeps the clock time, so across a DST change this range lasts 23 or 25 hours, unlike
    // a range of 86400 seconds.
    case 9: return DateRange{now.addDays(-2), now};
    case 10: return DateRange{now.addDays(-7), now};
    case 11: return DateRange{now.addDays(-30), now};
    case 13: return calendar_span(today.addDays(-1), today, now);
    case 14: return calendar_span(today.addDays(-2), today.addDays(-1), now);
    // If today is Wednesday the 15th, monday is the 13th and the span runs from the 6th to the
    // last millisecond of the 12th.
    case 16: return calendar_span(monday.addDays(-7), monday, now);
    // Starting from the first of the month, addMonths never has to shorten the day, and January
    // leads to December of the year before.
    case 17: return calendar_span(month.addMonths(-1), month, now);
    case 19: return DateRange{start_of_day(today, now), now};
    case 20: return DateRange{start_of_day(monday, now), now};
    case 21: return DateRange{start_of_day(month, now), now};
    default: return std::nullopt;
  }
}

DateRange step_range(const DateRange& range, int divisor) {
  // A divisor of -4 on a one-hour range gives -900000 ms, which moves both ends back 15 minutes.
  // The divisor must not be 0.
  const qint64 shift = duration_ms(range) / divisor;
  return {range.first.addMSecs(shift), range.second.addMSecs(shift)};
}

std::optional<DateRange> zoom_in_range(const DateRange& range, std::optional<double> cursor) {
  const qint64 duration = duration_ms(range);
  // The limit is checked before zooming, so a 21 s range still shrinks to 10.5 s.
  if (duration <= ZOOM_MIN_SEC * 1000) return std::nullopt;
  // A quarter of the duration. For 60 s it is 15 s: cut from both ends, or laid on each side of
  // the cursor, it leaves 30 s.
  const qint64 quarter = duration / (2 * ZOOM_COEFICIENT);
  if (cursor) return around(cursor_ms(*cursor), quarter, range.first);
  return DateRange{range.first.addMSecs(quarter), range.second.addMSecs(-quarter)};
}

std::optional<DateRange> zoom_out_range(const DateRange& range, std::optional<double> cursor) {
  const qint64 duration = duration_ms(range);
  if (duration >= ZOOM_MAX_SEC * 1000) return std::nullopt;
  // The amount added on each side. One hour has a margin of one hour, giving two hours around a
  // cursor and three without one; 40 days without a cursor get 15 days per side and become 70.
  const qint64 margin = duration > MONTH_SEC * 1000 ? MONTH_SEC * 1000 / 2 : duration;
  if (cursor) return around(cursor_ms(*cursor), margin, range.first);
  return DateRange{range.first.addMSecs(-margin), range.second.addMSecs(margin)};
}

}  // namespace corvexa::playback
