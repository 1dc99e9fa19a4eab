#pragma once
// One row's samples ready for drawing (start, end and shade of each, sorted by
// start), and their reduction to what a pixel column can show: per column the
// lightest shade that covers it (the shade drawn last, so the one on top),
// merged into runs of equal shade. A row therefore never draws more
// primitives than the area has pixel columns, whatever the zoom.
//
// Threads: a plain value; built once per data load on the event-loop thread.

#include <QtGlobal>
#include <vector>

#include "api/series_map.h"
#include "playback/timeline/color_groups.h"
#include "playback/timeline/time_scale.h"

namespace corvexa::playback {

// Columns [x0, x1) of the area drawn in one shade.
struct BarRun {
  int x0 = 0;
  int x1 = 0;
  int shade = 0;

  bool operator==(const BarRun&) const = default;
};

class DrawableSpans {
public:
  // Samples whose value is not a number are left out (the row shows a gap);
  // times are taken as they come, however odd: a sample ending before it
  // starts is drawn at its start with the minimum width.
  static DrawableSpans from_series(const api::Series& series);

  void add(qint64 start_ms, qint64 end_ms, int shade);
  // Call once after the last add.
  void finish();

  int size() const { return int(start_.size()); }
  bool empty() const { return start_.empty(); }

  // The runs of this row over `scale`. `columns` is scratch space shared by
  // the rows of one paint: every entry must be -1 on entry and is again on
  // return (it grows to the area's width and a small margin when needed).
  void collect_runs(const TimeScale& scale, std::vector<qint8>& columns,
                    std::vector<BarRun>& runs) const;

  MetricsColorGroup group = MetricsColorGroup::DETECTION;
  // Points the series had, drawable or not.
  int point_count = 0;

private:
  std::vector<qint64> start_;
  std::vector<qint64> end_;
  std::vector<qint8> shade_;
  double max_span_ms_ = 0;
};

}  // namespace corvexa::playback
