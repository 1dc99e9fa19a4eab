#pragma once
// How the shown range moves: one step of a drag on the time bar, the steps,
// zooms and their limits of the range controls. Pure functions; the range
// controls and the timeline share them so that both move a range alike.

#include <optional>

namespace corvexa::playback {

// Seconds since the epoch, with fractions.
struct TimeRange {
  double from = 0;
  double to = 0;

  double duration() const { return to - from; }
  bool operator==(const TimeRange&) const = default;
};

// One drag step moves the range by 1/RANGE_DRAG_SPEED of its length.
inline constexpr double RANGE_DRAG_SPEED = 200;
inline constexpr double SMALL_MOVE_COEFICIENT = 4;
inline constexpr double ZOOM_COEFICIENT = 2;
inline constexpr double MONTH_SEC = 2592000;
inline constexpr double ZOOM_MIN_SEC = 20;
inline constexpr double ZOOM_MAX_SEC = 5529600;

// The range after one mouse move of `dx` pixels while dragging the time bar:
// a move to the right (dx > 0) shows earlier times, any other later ones.
TimeRange dragged_range(const TimeRange& range, double dx);
// The range moved by `fraction` of its length (the step buttons use -1,
// -1/SMALL_MOVE_COEFICIENT, +1/SMALL_MOVE_COEFICIENT, +1).
TimeRange stepped_range(const TimeRange& range, double fraction);
// Half as long, around the cursor when there is one, else around the middle;
// none once the range is ZOOM_MIN_SEC or shorter.
std::optional<TimeRange> zoomed_in_range(const TimeRange& range, std::optional<double> cursor);
// The range widened by its own length on each side (by half a month when it
// exceeds a month); with a cursor, that margin either side of the cursor.
// None once the range is ZOOM_MAX_SEC or longer.
std::optional<TimeRange> zoomed_out_range(const TimeRange& range, std::optional<double> cursor);
// zoomed_in_range for a positive wheel delta, zoomed_out_range otherwise.
std::optional<TimeRange> wheel_zoomed_range(const TimeRange& range, std::optional<double> cursor,
                                            int wheel_delta);

}  // namespace corvexa::playback
