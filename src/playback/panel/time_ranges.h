#pragma once
// The date arithmetic of the range controls: named periods, quick ranges,
// steps and zoom. Every function takes "now" (or the current range) as an
// argument and computes in that value's own zone (local time or a fixed time
// zone), so the calendar rules can be tested at week, month and DST
// boundaries without waiting for them. Pure functions.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace corvexa::playback {

// Steps move by a quarter of the range.
inline constexpr int SMALL_MOVE_COEFICIENT = 4;
inline constexpr int ZOOM_COEFICIENT = 2;
inline constexpr qint64 MONTH_SEC = 2592000;  // 30 days
inline constexpr qint64 ZOOM_MIN_SEC = 20;
inline constexpr qint64 ZOOM_MAX_SEC = 5529600;  // 64 days

using DateRange = std::pair<QDateTime, QDateTime>;

struct NamedPeriod {
  int id;
  const char* text;
};

// The named periods in menu order. The ids leave gaps where the menu groups
// change (12, 15, 18).
const QList<NamedPeriod>& INTERVALS();

// From and To of a named period at `now`; none for an unknown id. Periods
// counted in seconds are elapsed time; periods counted in days and the
// calendar periods follow the calendar of now's zone (weeks start on Monday;
// a day starts at its first valid moment, which is not 00:00 where a DST
// change skips midnight).
std::optional<DateRange> named_period_range(int id, const QDateTime& now);

// [now - seconds, now] in elapsed seconds (the quick buttons).
DateRange last_seconds_range(qint64 seconds, const QDateTime& now);

// The range moved by its duration divided by `divisor` (4 for a quarter step,
// 1 for a whole one); a negative divisor moves it back.
DateRange step_range(const DateRange& range, int divisor);

// Zooming in halves the range around the cursor (seconds since the epoch)
// or around its middle; none when the range is 20 s or shorter.
std::optional<DateRange> zoom_in_range(const DateRange& range, std::optional<double> cursor);
// Zooming out doubles the range around the cursor, or triples it keeping the
// middle, with the margin capped at half of 30 days; none when the range is
// already 64 days or longer.
std::optional<DateRange> zoom_out_range(const DateRange& range, std::optional<double> cursor);

// The start of `day` in the zone of `like`.
QDateTime start_of_day(const QDate& day, const QDateTime& like);

}  // namespace corvexa::playback
