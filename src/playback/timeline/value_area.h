#pragma once
// The bar area of a timeline: the interval, one row of shaded bars per series
// row of the tree, the recorded segments, the guidelines, the cursor and the
// time the play handle is dragged over. Rows, segments and guidelines are
// drawn into a cached picture that is reused while data, range, rows, size
// and palette stay the same, so cursor moves and mouse tracking repaint
// little. Event-loop thread only.

#include <QImage>
#include <QList>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "playback/timeline/color_groups.h"
#include "playback/timeline/drawable_spans.h"
#include "playback/timeline/timeline_data.h"

class QMenu;

namespace corvexa::playback {

class TimelineWidget;
struct TimeScale;

class ValueArea : public QWidget {
  Q_OBJECT
public:
  // What the last paint drew, for tests and benchmarks.
  struct PaintStats {
    bool layer_redrawn = false;
    int rows_drawn = 0;
    int width = 0;
    int max_row_primitives = 0;
    int total_primitives = 0;
    int segment_primitives = 0;
    int brushes = 0;
  };

  explicit ValueArea(TimelineWidget* timeline);

  // interval_selected: -1 for either end forgets the interval.
  void set_interval(double start, double end);
  std::optional<double> interval_start() const { return start_; }
  std::optional<double> interval_end() const { return end_; }
  std::optional<double> proposed_end() const { return proposed_end_; }

  // The context menu of a complete interval (the caller owns it).
  QMenu* create_interval_menu(QWidget* parent);
  const PaintStats& last_paint_stats() const { return stats_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  struct LayerKey {
    int data_version = -1;
    int segments_version = -1;
    double from = 0;
    double to = 0;
    QSize size;
    qreal pixel_ratio = 1;
    bool compact = false;
    qint64 palette_key = 0;
    QList<RowEntry> rows;

    bool operator==(const LayerKey&) const = default;
  };

  void paint(QPainter& painter);
  void paint_interval(QPainter& painter, const TimeScale& scale) const;
  void refresh_layer();
  void draw_rows(QPainter& painter, const TimeScale& scale, const QList<RowEntry>& rows);
  void draw_compact_rows(QPainter& painter, const TimeScale& scale, const QList<RowEntry>& rows);
  void add_runs(const DrawableSpans& spans, const TimeScale& scale, double y, double thickness);
  void flush_runs(QPainter& painter, bool uniform_columns);
  void draw_segments(QPainter& painter, const TimeScale& scale);
  void draw_guidelines(QPainter& painter, const TimeScale& scale) const;
  void paint_cursor(QPainter& painter, const TimeScale& scale) const;
  void paint_proposed_time(QPainter& painter, const TimeScale& scale) const;
  void forget_interval();

  TimelineWidget* timeline_;
  std::optional<double> start_;
  std::optional<double> end_;
  std::optional<double> proposed_end_;

  QImage layer_;
  LayerKey layer_key_;
  std::array<ShadeSet, COLOR_GROUP_COUNT> shades_;
  // Scratch space reused by every paint.
  std::vector<qint8> columns_;
  std::vector<BarRun> runs_;
  std::array<std::array<QList<QRect>, SHADE_COUNT>, COLOR_GROUP_COUNT> batches_;
  PaintStats stats_;
};

}  // namespace corvexa::playback
