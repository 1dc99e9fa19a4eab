/*
 * Each function returns a new range and leaves its argument alone; dragging is built on stepping,
 * the wheel on the two zooms.
 */
#include "playback/timeline/range_arithmetic.h"

namespace corvexa::playback {

TimeRange dragged_range(const TimeRange& range, double dx) {
  // Only the sign of dx counts: a 3600 s range moves 18 s whether the mouse went 1 pixel or 50.
  return stepped_range(range, (dx > 0 ? -1 : 1) / RANGE_DRAG_SPEED);
}

TimeRange stepped_range(const TimeRange& range, double fraction) {
  const double shift = range.duration() * fraction;
  return {range.from + shift, range.to + shift};
}

std::optional<TimeRange> zoomed_in_range(const TimeRange& range, std::optional<double> cursor) {
  const double d = range.duration();
  if (d <= ZOOM_MIN_SEC) return std::nullopt;
  // A 100 s range gives 25 here, so both branches return 50 s; they agree only while
  // ZOOM_COEFICIENT is 2.
  const double half = d / (2 * ZOOM_COEFICIENT);
  if (cursor) return TimeRange{*cursor - half, *cursor + half};
  return TimeRange{range.from + half, range.to - half};
}

std::optional<TimeRange> zoomed_out_range(const TimeRange& range, std::optional<double> cursor) {
  const double d = range.duration();
  if (d >= ZOOM_MAX_SEC) return std::nullopt;
  // Without a cursor 60 s becomes 180 s, with one 120 s.
  const double margin = d > MONTH_SEC ? MONTH_SEC / 2 : d;
  if (cursor) return TimeRange{*cursor - margin, *cursor + margin};
  return TimeRange{range.from - margin, range.to + margin};
}

std::optional<TimeRange> wheel_zoomed_range(const TimeRange& range, std::optional<double> cursor,
                                            int wheel_delta) {
  return wheel_delta > 0 ? zoomed_in_range(range, cursor) : zoomed_out_range(range, cursor);
}

}  // namespace corvexa::playback
