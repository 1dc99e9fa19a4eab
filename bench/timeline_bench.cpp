// The timeline with a full day of a busy pipeline: 100 series of 5 s samples
// over 24 hours (1,728,000 points) and 288 recorded segments. Times, at several
// zoom levels, a repaint of the bar area from scratch, a repaint that reuses
// the cached picture (a cursor step), and one step of a drag on the time bar
// (mouse move, range change, repaint of the whole timeline), and prints the
// medians against the 16 ms frame budget with the primitives drawn per row.
//
// Runs offscreen: QT_QPA_PLATFORM=offscreen ./bench/timeline_bench

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "api/vm_async_data_provider.h"
#include "playback/timeline/time_bar.h"
#include "playback/timeline/timeline_widget.h"
#include "playback/timeline/value_area.h"

using namespace corvexa;
using namespace corvexa::playback;

namespace {

// Must stay at 100 or below: make_day indexes two tables of ten names with s / 10 and s % 10, so
// series 100 would read metrics[10], past the end.
constexpr int SERIES = 100;
constexpr qint64 STEP_MS = 5000;
constexpr double DAY = 86400;
// Seconds since the epoch, like DAY, while STEP_MS and the sample times are milliseconds. Hence
// the factor of 1000 wherever the two meet.
constexpr double FROM = 1700000000;
// Odd, so that the median is a real middle value: index 41 / 2 = 20 has 20 sorted values on each
// side.
constexpr int RUNS = 41;
constexpr double FRAME_BUDGET_MS = 16;

// Keeps every request; the benchmark answers the first one and leaves the
// later ones in flight, as a slow device would during a drag.
class HeldProvider : public api::AbstractAsyncDataProvider {
public:
  HeldProvider() : AbstractAsyncDataProvider(QJsonObject{{"stream", "p1"}}) {}
  // The overrides with empty bodies drop their callback, so whoever asked through them gets no
  // answer during the benchmark.
  void get_all_metrics(std::function<void(std::optional<QStringList>)>) override {}
  void get_all_series_names(std::function<void(api::QueryFilter)>, const InitialFilter&,
                            const QStringList&) override {}
  void query_range_filtered(MetricsCallback callback, qint64 from, qint64 to,
                            const std::optional<api::QueryFilter>&, bool) override {
    // The callback is kept beside the range it was asked for, because run() has to send that same
    // range back with the data.
    rows.push_back({std::move(callback), from, to});
  }
  void query_precise_data_filtered(MetricsCallback callback, qint64 from, qint64 to, qint64,
                                   const std::optional<api::QueryFilter>&) override {
    rows.push_back({std::move(callback), from, to});
  }
  void get_streams_segments(SegmentsCallback callback, const QDateTime& from,
                            const QDateTime& to) override {
    segments.push_back({std::move(callback), from, to});
  }
  void vm_export_raw(std::function<void(api::RawExportResult)>, qint64, qint64,
                     const std::optional<api::QueryFilter>&) override {}

  struct Rows {
    MetricsCallback callback;
    qint64 from, to;
  };
  struct Segments {
    SegmentsCallback callback;
    QDateTime from, to;
  };
  std::vector<Rows> rows;
  std::vector<Segments> segments;
};

// Builds 100 series whose label sets all differ, since every metric meets every class once: s = 37
// gives metrics[3] and classes[7], scene occupation for "van".
api::SeriesMap make_day() {
  const char* metrics[] = {"detection.objects_on_scene.max5s_val",
                           "detection.objects_in_roi.max5s_val",
                           "detection.line_crossing.sum5s_val",
                           "detection.scene_occupation.5s_val",
                           "detection.roi_loitering.5s_val",
                           "alert_val",
                           "pipeline.fps_val",
                           "detection.objects_on_scene.max10s_val",
                           "detection.scene_loitering.5s_val",
                           "detection.roi_occupation.5s_val"};
  const char* classes[] = {"person", "car", "truck", "bicycle", "dog",
                           "bus",    "cat", "van",   "boat",    "motorbike"};
  // The fixed seed gives the same day on each run of one build, so timings can be compared between
  // runs.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  api::SeriesMap map;
  for (int s = 0; s < SERIES; ++s) {
    api::Series series;
    series.m = api::LabelSet{{"__name__", metrics[s / 10]},
                             {"pipeline", "p1"},
                             {"source", "cam1"},
                             {"class_name", classes[s % 10]}};
    // 86,400,000 ms / 5000 ms = 17,280 samples, which is just what the loop below appends, because
    // its last end time, FROM + DAY, is included.
    series.v.reserve(qsizetype(DAY * 1000 / STEP_MS));
    // Quiet stretches with bursts of activity, as detections come.
    double level = 0;
    for (qint64 end = qint64(FROM) * 1000 + STEP_MS; end <= qint64(FROM + DAY) * 1000;
         end += STEP_MS) {
      // A burst starts on about one sample in 50, roughly every 250 s, with a height below 12. The
      // 3% decay per sample then halves it in about 23 samples, or 115 s.
      if (unit(random) < 0.02) level = unit(random) * 12;
      level *= 0.97;
      // A sample is stamped with the end of its step and carries the start as its third value.
      // Adding a random fraction before floor keeps the values whole while following the level:
      // 2.3 gives 3 about three times in ten and 2 otherwise.
      series.v.append({end, std::floor(level + unit(random)), end - STEP_MS, {}});
    }
    map.insert(api::series_key(series.m), series);
  }
  return map;
}

// Cuts the day into 288 slots of 300 s, which add up to 86,400 s. The skipped slots are 5, 42, 79
// and so on up to 264, eight in all, so 280 segments are returned.
QJsonArray make_segments() {
  QJsonArray items;
  for (int i = 0; i < 288; ++i) {
    if (i % 37 == 5) continue;  // a few gaps in the recordings
    const QDateTime from = QDateTime::fromSecsSinceEpoch(qint64(FROM) + i * 300);
    items.append(QJsonObject{{"from", from.toString(Qt::ISODate)},
                             {"to", from.addSecs(300).toString(Qt::ISODate)}});
  }
  return items;
}

// Takes its own copy to sort, so the caller's order is kept. The list must not be empty, and an
// even count would give the upper of the two middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Rounds instead of truncating: a time such as 1700000000.001 has no exact double, and cutting it
// off could lose the one millisecond that measure() relies on.
QDateTime local(double seconds) {
  return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000)).toLocalTime();
}

struct Figures {
  double fresh_ms, cached_ms, drag_ms;
  ValueArea::PaintStats stats;
};

// Measures one zoom level in three passes over the same widget: fresh pictures, cursor steps, then
// a drag. The order matters, since the cursor steps need the range left by the first pass and the
// drag changes the range again.
Figures measure(TimelineWidget& timeline, double length) {
  // Centres the range in the day, so that it lies inside the loaded data: one hour starts 41,400 s
  // after FROM.
  const double start = FROM + (DAY - length) / 2;
  Q_EMIT timeline.from_to_changed(local(start), local(start + length));
  QApplication::processEvents();
  ValueArea* area = timeline.value_area();
  QElapsedTimer timer;
  std::vector<double> fresh, cached, drag;
  for (int i = 0; i < RUNS; ++i) {
    // A millisecond's nudge changes the picture's key but not the whole
    // seconds the data are loaded for.
    const double nudge = (i % 2) * 0.001;
    Q_EMIT timeline.from_to_changed(local(start + nudge), local(start + length + nudge));
    // Started after the range change, so this figure holds the repaint alone. The drag loop below
    // starts its timer before the mouse move and so counts the range change as well.
    timer.start();
    area->repaint();
    fresh.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  // Read before the cursor steps, so that the counts come from the fresh pass and not from a paint
  // over the cached picture.
  const ValueArea::PaintStats stats = area->last_paint_stats();
  for (int i = 0; i < RUNS; ++i) {
    // Moves the cursor from 30% to 70% of the range in steps of 1%, without touching the range
    // itself.
    Q_EMIT timeline.dt_moving(start + length * (0.3 + 0.01 * i));
    timer.start();
    area->repaint();
    cached.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  // A drag across the time bar, one pixel per frame.
  TimeBar* bar = timeline.time_bar();
  QPoint at(bar->width() / 2, 4);
  auto mouse = [bar](QEvent::Type type, QPoint pos, Qt::MouseButton button,
                     Qt::MouseButtons buttons) {
    // The event can live on the stack because sendEvent handles it before returning and does not
    // take ownership; a posted event would have to be on the heap.
    QMouseEvent event(type, QPointF(pos), QPointF(bar->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &event);
  };
  mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  for (int i = 0; i < RUNS; ++i) {
    // Steps one pixel right, then one back, so the pointer stays by the middle of the bar however
    // many runs there are.
    at.rx() += (i % 2) ? -1 : 1;
    timer.start();
    mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    timeline.repaint();
    drag.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  // Ends the drag, so the next zoom level does not start with the button still held.
  mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  return {median(fresh), median(cached), median(drag), stats};
}

// The limit itself is already too slow: exactly 16 ms prints OVER.
const char* verdict(double ms) { return ms < FRAME_BUDGET_MS ? "under" : "OVER"; }

void run(const char* title, int width, int height, const api::SeriesMap& day,
         const QJsonArray& segments, double points) {
  // Declared before the timeline, so it is destroyed after it; the widget holds a plain pointer to
  // it.
  HeldProvider provider;
  TimelineWidget timeline(&provider, nullptr, false, false, false, false);
  timeline.resize(width, height);
  // Stands in for the range controls, which apply what the timeline asks for.
  QObject::connect(&timeline, &TimelineWidget::from_to_be_changed, &timeline,
                   &TimelineWidget::from_to_changed);
  Q_EMIT timeline.from_to_changed(local(FROM), local(FROM + DAY));
  timeline.show();
  QApplication::processEvents();
  timeline.value_area()->repaint();
  // Both lists are indexed at 0 below, so the run stops here if either request was not made.
  if (provider.rows.empty() || provider.segments.empty()) {
    std::printf("the timeline asked for nothing\n");
    return;
  }
  QElapsedTimer timer;
  // Covers only the callback that takes the series. The segments and the events that follow are
  // handled outside this figure.
  timer.start();
  provider.rows[0].callback({provider.rows[0].from, provider.rows[0].to, -1, std::nullopt, day});
  const double load_ms = double(timer.nsecsElapsed()) / 1e6;
  provider.segments[0].callback(
      api::SegmentsResult{provider.segments[0].from, provider.segments[0].to, segments});
  QApplication::processEvents();

  std::printf("\n%s: %d x %d px window, bar area %d px wide, %.0f points loaded\n", title, width,
              height, timeline.value_area()->width(), points);
  std::printf("  taking the answer (drawable samples, series tree): %.1f ms\n", load_ms);
  std::printf("  %-8s %11s %11s %11s %6s %13s %13s %9s\n", "range", "fresh ms", "cached ms",
              "drag ms", "rows", "max prim/row", "mean prim/row", "segments");
  const struct {
    const char* name;
    double length;
  } zooms[] = {{"24 h", DAY},   {"6 h", 21600}, {"1 h", 3600},
               {"15 min", 900}, {"1 min", 60},  {"20 s", 20}};
  for (const auto& zoom : zooms) {
    const Figures f = measure(timeline, zoom.length);
    // No rows drawn would mean a division by zero, so the mean is then reported as 0.
    const double mean =
        f.stats.rows_drawn ? double(f.stats.total_primitives) / f.stats.rows_drawn : 0;
    std::printf("  %-8s %6.2f %-5s %5.2f %-5s %5.2f %-5s %6d %13d %13.1f %9d\n", zoom.name,
                f.fresh_ms, verdict(f.fresh_ms), f.cached_ms, verdict(f.cached_ms), f.drag_ms,
                verdict(f.drag_ms), f.stats.rows_drawn, f.stats.max_row_primitives, mean,
                f.stats.segment_primitives);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Built once and passed to both runs by const reference, so the two window sizes are timed on
  // the same data and the cost of making it stays out of the figures.
  const api::SeriesMap day = make_day();
  double points = 0;
  for (const api::Series& series : day) points += double(series.v.size());
  const QJsonArray segments = make_segments();
  std::printf("Timeline repaint, medians of %d runs; target: under %.0f ms a frame (60 fps).\n",
              RUNS, FRAME_BUDGET_MS);
  std::printf(
      "fresh: the bar area drawn from scratch; cached: a cursor step over the cached\n"
      "picture; drag: one mouse move on the time bar, the range it asks for applied\n"
      "(as the range controls do) and the whole timeline repainted.\n");
  run("All 100 rows in view", 1920, 2400, day, segments, points);
  run("A player window's timeline", 1920, 420, day, segments, points);
  return 0;
}
