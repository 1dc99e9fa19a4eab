/*
 * Tries the selected rows in turn and settles on the first that offers a sample, passing over
 * those without any.
 */
#include "playback/timeline/snapping.h"

#include <cmath>
#include <limits>

namespace corvexa::playback {

namespace {

std::optional<qint64> nearest_end(const QList<api::SeriesPoint>& points, double selected_ms) {
  std::optional<qint64> best;
  double best_distance = std::numeric_limits<double>::infinity();
  for (const api::SeriesPoint& point : points) {
    const double distance = std::fabs(double(point.end_ms) - selected_ms);
    // Strictly less, so of two ends equally far away the earlier in the list wins.
    if (distance < best_distance) {
      best_distance = distance;
      best = point.end_ms;
    }
  }
  return best;
}

}  // namespace

double sticky_time(const QList<RowEntry>& rows, const api::SeriesMap& answer, double selected_ms,
                   qint64 from) {
  for (const RowEntry& row : rows) {
    if (!row.selected) continue;
    const auto it = answer.constFind(row.key);
    if (it == answer.constEnd() || it->v.isEmpty()) continue;
    if (const std::optional<qint64> end = nearest_end(it->v, selected_ms))
      return double(*end) / 1000;
  }
  // No row gave a sample: a pick of 12500 ms gives 12.5 s, while 0 or less counts as no pick and
  // gives `from`.
  return selected_ms > 0 ? selected_ms / 1000 : double(from);
}

}  // namespace corvexa::playback
