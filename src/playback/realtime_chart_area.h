#pragma once
// The bar area of a real-time chart: keeps the raw values of the last few
// seconds, groups them per time slot and draws one bar per slot, newest at
// the left edge. Event-loop thread only.

#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

namespace corvexa::playback {

inline constexpr int STYLE_NONE = 0, STYLE_BARS = 1, STYLE_LINE = 2, STYLE_SQUARED_BARS = 3,
                     STYLE_LINE_GROUPED = 4, STYLE_SQUARED_BARS2 = 5;
inline constexpr int PAINT_MIN = 0, PAINT_MAX = 1, PAINT_AVG = 2;
inline constexpr int DEFAULT_BAR_WIDTH = 12, AREA_BAR_WIDTH = 6;

struct RealtimeChartAreaSettings {
  double minimum = 0, maximum = 0;
  double seconds_per_group = 1;
  int style = STYLE_SQUARED_BARS2;
  int group_value_mode = PAINT_AVG;
  int bar_width = DEFAULT_BAR_WIDTH;
  bool redraw_on_value = true;
  bool axis_follows_data = true;
  bool gradient = false;
  bool grid_lines = false;
};

// Wall-clock seconds since the epoch, with fractions.
using ChartClock = std::function<double()>;

class RealtimeChartArea : public QWidget {
  Q_OBJECT
public:
  struct GroupStats {
    double minimum = 0, maximum = 0, average = 0;
    std::vector<double> values;
  };
  // One slot of the drawn history; the statistics are NaN for an empty slot.
  struct GroupedValue {
    double bound = 0;
    double minimum = 0, maximum = 0, average = 0;
  };
  struct Bar {
    double x = 0;       // left edge, px from the area's left
    double height = 0;  // px from the bottom
  };

  explicit RealtimeChartArea(const RealtimeChartAreaSettings& settings, QWidget* parent = nullptr);

  // Replaces the wall clock (tests pass a fixed or stepped time).
  void set_clock(ChartClock clock);
  double now() const;

  // A value of 0 is ignored.
  void add_value(double value);
  void add_value_at(double value, double now_seconds);
  void redraw();
  void redraw_at(double now_seconds);
  void clear();
  void set_line_color(const QColor& color);
  QColor line_color() const { return line_color_; }

  // The newest group's value in the group value mode, or NaN when that group
  // is empty.
  double newest_value() const;
  double newest_value_at(double now_seconds) const;

  // Seconds of history the current width holds.
  double history_seconds() const;
  int bar_spacing() const;
  static double group_bound(double t, double seconds_per_group);

  // Extremes of the raw values kept (0 when none are kept).
  double minimum() const;
  double maximum() const;
  double axis_minimum() const { return axis_min_; }
  double axis_maximum() const { return axis_max_; }
  const RealtimeChartAreaSettings& settings() const { return settings_; }
  int raw_count() const { return static_cast<int>(raw_.size()); }
  int group_count() const { return static_cast<int>(groups_.size()); }

  std::vector<GroupedValue> grouped_values(double now_seconds) const;
  // The bars a redraw at that time paints for the non-empty groups.
  std::vector<Bar> bar_heights(double now_seconds) const;
  const QPixmap& picture() const { return picture_; }

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  double group_value(const GroupedValue& group) const;
  double value_scale() const;
  double lift() const;
  void drop_old(double now_seconds);
  void draw_squared_bars(double now_seconds);

  RealtimeChartAreaSettings settings_;
  ChartClock clock_;
  QColor line_color_{Qt::white};
  std::vector<std::pair<double, double>> raw_;  // (time, value), arrival order
  std::map<double, GroupStats> groups_;         // by group bound
  double axis_min_ = 0, axis_max_ = 0;
  QPixmap picture_;
};

}  // namespace corvexa::playback
