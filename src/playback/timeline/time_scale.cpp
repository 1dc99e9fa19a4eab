/*
 * Converts between times and pixels and picks evenly spaced guidelines for a range.
 * guideline_spacing chooses the steps from the range's length and guideline_times lists their
 * multiples, which TimeBar places with TimeScale::x.
 */
#include "playback/timeline/time_scale.h"

#include <cmath>
#include <initializer_list>

#include "playback/timeline/timeline_constants.h"

namespace corvexa::playback {

double TimeScale::duration() const {
  const double d = to - from;
  // Only a length of exactly zero is replaced, so scale() never divides by zero; a reversed range
  // keeps its negative length.
  return d == 0 ? MIN_DURATION : d;
}

double TimeScale::scale() const { return width / duration(); }

double TimeScale::x(double t) const { return (t - from) * scale(); }

double TimeScale::t(double x) const {
  const double s = scale();
  return s == 0 ? from : from + x / s;
}

namespace {

struct SpacingRow {
  double limit;
  std::initializer_list<double> steps;  // empty: b itself
  int small_divisor;
  const char* format;
};

// Limits and steps are in milliseconds. Rows must stay sorted by limit, and steps within a row
// ascending, because the search takes the first row that fits and the last step that fits.
const SpacingRow SPACING_ROWS[] = {
    {30'000, {5'000, 10'000, 30'000}, 5, DT_FORMAT_TIME_4},
    {600'000, {120'000, 300'000}, 6, DT_FORMAT_TIME_3},
    {3'600'000, {900'000, 1'800'000}, 6, DT_FORMAT_TIME_2},
    {86'400'000, {21'600'000, 43'200'000, 86'400'000}, 6, DT_FORMAT_TIME_1},
    {864'000'000, {172'800'000, 345'600'000, 864'000'000}, 5, DT_FORMAT_DATE_TIME_1},
    {2'592'000'000, {432'000'000, 864'000'000, 1'296'000'000, 2'592'000'000}, 5, DT_FORMAT_DATE},
};

}  // namespace

GuidelineSpacing guideline_spacing(double duration_seconds) {
  const double duration = duration_seconds == 0 ? TimeScale::MIN_DURATION : duration_seconds;
  const double b = duration / 6 * 1000;
  for (const SpacingRow& row : SPACING_ROWS) {
    if (!(b <= row.limit)) continue;
    // The first step serves even when it exceeds b. One day gives b = 14,400,000, below the row's
    // first step, so big is 21,600,000 (6 h) and small 3,600,000 (1 h).
    double big = *row.steps.begin();
    for (const double step : row.steps)
      if (step <= b) big = step;
    return {big, big / row.small_divisor, row.format};
  }
  // Reached for ranges over 180 days, where b is used without rounding.
  return {b, b / 6, DT_FORMAT_DATE};
}

std::vector<double> guideline_times(double from_seconds, double to_seconds, double spacing_ms) {
  std::vector<double> times;
  if (!(spacing_ms > 0) || !std::isfinite(from_seconds) || !std::isfinite(to_seconds)) return times;
  const double from_ms = from_seconds * 1000;
  const double to_ms = to_seconds * 1000;
  const double first = std::ceil(from_ms / spacing_ms);
  // Multiplying k each time, not adding the spacing repeatedly, keeps rounding errors from
  // building up.
  for (double k = first; k * spacing_ms <= to_ms && int(times.size()) < MAX_GUIDELINES; ++k)
    times.push_back(k * spacing_ms);
  return times;
}

}  // namespace corvexa::playback
