#pragma once
// The mapping between times and the bar area's pixels, and the choice of the
// time guidelines for a range. Pure functions, table-tested.

#include <QtGlobal>
#include <vector>

namespace corvexa::playback {

// A shown range [from, to] (seconds since the epoch, with fractions) laid
// over `width` pixels.
struct TimeScale {
  // A range of no length still maps to a finite scale.
  static constexpr double MIN_DURATION = 0.00001;

  double from = 0;
  double to = 0;
  double width = 0;

  double duration() const;
  // Pixels per second; 0 for an area of no width.
  double scale() const;
  double x(double t) const;
  // `from` when the area has no width (every pixel is then the same time).
  double t(double x) const;
};

struct GuidelineSpacing {
  double big_ms = 0;
  double small_ms = 0;
  const char* label_format = nullptr;
};

// At least six big intervals across the range: big spacing candidate
// b = D / 6 in ms, rounded down to the nearest listed step of its row.
GuidelineSpacing guideline_spacing(double duration_seconds);

// Milliseconds of every whole multiple of `spacing_ms` (counted from the
// epoch) in [from, to], the first at or after `from`. Empty for a spacing of
// no length; cut at MAX_GUIDELINES.
inline constexpr int MAX_GUIDELINES = 10000;
std::vector<double> guideline_times(double from_seconds, double to_seconds, double spacing_ms);

}  // namespace corvexa::playback
