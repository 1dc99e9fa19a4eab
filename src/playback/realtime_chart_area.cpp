/*
 * Turns timed samples into a row of bars, one per time slot, with the newest at the left.
 * add_value_at stores a sample twice: in raw_ for the axis and extremes, and in groups_ for the
 * bar of its slot. redraw_at paints the slots into picture_, and paintEvent merely copies that
 * picture, so new data shows after a redraw. The widget's width sets how many seconds are kept,
 * and the methods ending in _at take the time from the caller instead of clock_.
 */
#include "playback/realtime_chart_area.h"

#include <QDateTime>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace corvexa::playback {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Bounds are sums of the group length; lookups allow for the rounding of
// repeated additions of a non-integral length.
constexpr double BOUND_TOLERANCE = 1e-6;
constexpr int BACKGROUND_ALPHA = 20;

double wall_clock_seconds() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

}  // namespace

RealtimeChartArea::RealtimeChartArea(const RealtimeChartAreaSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings), clock_(wall_clock_seconds) {
  // A length of 0 or less would keep the loop in group_bound from ending.
  if (settings_.seconds_per_group <= 0) settings_.seconds_per_group = 1;
  if (settings_.bar_width <= 0) settings_.bar_width = DEFAULT_BAR_WIDTH;
  axis_min_ = settings_.minimum;
  axis_max_ = settings_.maximum;
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAttribute(Qt::WA_TranslucentBackground);
}

void RealtimeChartArea::set_clock(ChartClock clock) {
  // Calling an empty std::function throws, so an empty clock brings back the wall clock.
  clock_ = clock ? std::move(clock) : ChartClock(wall_clock_seconds);
}

double RealtimeChartArea::now() const { return clock_(); }

// Truncates: a bar of 12 px gets 7 px of space, one of 6 px gets 3.
int RealtimeChartArea::bar_spacing() const { return int(0.6 * settings_.bar_width); }

// At 190 px with 12 px bars and 7 px gaps, 10 slots fit, which is 10 s at one second per group.
double RealtimeChartArea::history_seconds() const {
  return double(width()) / double(settings_.bar_width + bar_spacing()) *
         settings_.seconds_per_group;
}

// Names a slot by its end: counting from the whole second, the first step at or after t. With
// steps of 0.25, 10.3 gives 10.5 and 10.5 stays 10.5.
double RealtimeChartArea::group_bound(double t, double seconds_per_group) {
  double bound = std::floor(t);
  while (bound < t) bound += seconds_per_group;
  return bound;
}

void RealtimeChartArea::add_value(double value) { add_value_at(value, now()); }

void RealtimeChartArea::add_value_at(double value, double now_seconds) {
  if (value == 0 || std::isnan(value)) return;
  raw_.emplace_back(now_seconds, value);
  if (settings_.axis_follows_data) {
    const auto [low, high] = std::minmax_element(
        raw_.begin(), raw_.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    axis_min_ = low->second;
    axis_max_ = high->second;
  }
  GroupStats& group = groups_[group_bound(now_seconds, settings_.seconds_per_group)];
  group.values.push_back(value);
  const auto [low, high] = std::minmax_element(group.values.begin(), group.values.end());
  group.minimum = *low;
  group.maximum = *high;
  double sum = 0;
  for (double v : group.values) sum += v;
  group.average = sum / double(group.values.size());
  if (settings_.redraw_on_value) redraw_at(now_seconds);
  drop_old(now_seconds);
}

void RealtimeChartArea::drop_old(double now_seconds) {
  const double oldest = now_seconds - history_seconds();
  std::erase_if(raw_, [oldest](const auto& point) { return point.first < oldest; });
  // Compares the slot's end, so a slot can outlive its samples in raw_: with oldest at 5.5, a
  // sample from 5.2 goes but its slot 6 stays.
  std::erase_if(groups_, [oldest](const auto& entry) { return entry.first < oldest; });
}

double RealtimeChartArea::minimum() const {
  if (raw_.empty()) return 0;
  return std::min_element(raw_.begin(), raw_.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->second;
}

double RealtimeChartArea::maximum() const {
  if (raw_.empty()) return 0;
  return std::max_element(raw_.begin(), raw_.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->second;
}

// Lists the slots across the whole width, empty ones included. At 10.2 with 3 s of history and
// one-second slots, the oldest time 7.2 rounds up to 8, steps back to 7, and the list runs 7, 8,
// 9, 10, 11.
std::vector<RealtimeChartArea::GroupedValue> RealtimeChartArea::grouped_values(
    double now_seconds) const {
  const double length = settings_.seconds_per_group;
  const double oldest = now_seconds - history_seconds();
  double bound = group_bound(oldest, length);
  if (bound > oldest) bound -= length;
  const double newest = group_bound(now_seconds, length);
  std::vector<GroupedValue> out;
  for (; bound <= newest + BOUND_TOLERANCE; bound += length) {
    GroupedValue slot{bound, NaN, NaN, NaN};
    const auto it = groups_.lower_bound(bound - BOUND_TOLERANCE);
    // lower_bound may land on a later slot when this one is empty, hence the distance check.
    if (it != groups_.end() && std::fabs(it->first - bound) <= BOUND_TOLERANCE) {
      slot.minimum = it->second.minimum;
      slot.maximum = it->second.maximum;
      slot.average = it->second.average;
    }
    out.push_back(slot);
  }
  return out;
}

double RealtimeChartArea::group_value(const GroupedValue& group) const {
  switch (settings_.group_value_mode) {
    case PAINT_MIN: return group.minimum;
    case PAINT_MAX: return group.maximum;
    default: return group.average;
  }
}

double RealtimeChartArea::newest_value() const { return newest_value_at(now()); }

// Looks at the current slot alone: at 11.1 with one-second slots that is slot 12, so a sample from
// 10.9 no longer counts and the result is NaN until another arrives.
double RealtimeChartArea::newest_value_at(double now_seconds) const {
  const double bound = group_bound(now_seconds, settings_.seconds_per_group);
  const auto it = groups_.lower_bound(bound - BOUND_TOLERANCE);
  if (it == groups_.end() || std::fabs(it->first - bound) > BOUND_TOLERANCE) return NaN;
  GroupedValue group{it->first, it->second.minimum, it->second.maximum, it->second.average};
  return group_value(group);
}

// Pixels per unit. An axis from -20 to 80 on 100 px gives 1, and with lift's 20 px a value of 30
// reaches 50 px and -20 reaches 0.
double RealtimeChartArea::value_scale() const {
  const double range = std::fabs(axis_max_) + std::fabs(axis_min_);
  return range == 0 ? 0 : double(height()) / range;
}

double RealtimeChartArea::lift() const {
  return axis_min_ < 0 ? std::fabs(axis_min_) * value_scale() : 0;
}

std::vector<RealtimeChartArea::Bar> RealtimeChartArea::bar_heights(double now_seconds) const {
  const double history = history_seconds();
  const double x_scale = history > 0 ? double(width()) / history : 0;
  const double y_scale = value_scale();
  const double base = lift();
  std::vector<Bar> bars;
  for (const GroupedValue& group : grouped_values(now_seconds)) {
    const double value = group_value(group);
    if (std::isnan(value)) continue;
    // The newest slot ends at or after now, so its bar can start left of the edge and slide in:
    // with 19 px per second, slot 11 is at -15.2 px at 10.2.
    bars.push_back({(now_seconds - group.bound) * x_scale, base + value * y_scale});
  }
  return bars;
}

void RealtimeChartArea::redraw() { redraw_at(now()); }

void RealtimeChartArea::redraw_at(double now_seconds) {
  const QSize size = this->size().expandedTo(QSize(1, 1));
  if (picture_.size() != size) picture_ = QPixmap(size);
  picture_.fill(Qt::transparent);
  // Every style draws as squared bars: it is the only one the charts use.
  draw_squared_bars(now_seconds);
  if (isVisible()) update();
}

void RealtimeChartArea::draw_squared_bars(double now_seconds) {
  const double history = history_seconds();
  if (history <= 0) return;
  const double x_scale = double(width()) / history;
  const double bottom = height();
  // A pen is centred on its line, so half a bar turns a left edge into the line's x.
  const double half_bar = settings_.bar_width / 2.0;

  QPainter painter(&picture_);
  QPen pen(line_color_, settings_.bar_width, Qt::CustomDashLine, Qt::FlatCap);
  // Half a pen width on, half off: each bar becomes a stack of squares.
  pen.setDashPattern({0.5, 0.5});

  QColor background = line_color_;
  background.setAlpha(BACKGROUND_ALPHA);
  QPen background_pen = pen;
  background_pen.setColor(background);

  const std::vector<GroupedValue> groups = grouped_values(now_seconds);
  QList<QLineF> background_lines;
  for (const GroupedValue& group : groups) {
    const double x = (now_seconds - group.bound) * x_scale + half_bar;
    // Runs upward from the bottom like the value lines, so both dash patterns start at the same
    // point and their squares coincide.
    background_lines.append(QLineF(x, bottom, x, 0));
  }
  painter.setPen(background_pen);
  painter.drawLines(background_lines);

  QList<QLineF> value_lines;
  for (const Bar& bar : bar_heights(now_seconds)) {
    const double x = bar.x + half_bar;
    value_lines.append(QLineF(x, bottom, x, bottom - bar.height));
  }
  painter.setPen(pen);
  painter.drawLines(value_lines);
}

void RealtimeChartArea::clear() {
  raw_.clear();
  groups_.clear();
  axis_min_ = settings_.minimum;
  axis_max_ = settings_.maximum;
  picture_.fill(Qt::transparent);
  update();
}

void RealtimeChartArea::set_line_color(const QColor& color) {
  // The picture takes the new colour at its next redraw, since update() repaints the stored one.
  line_color_ = color;
  update();
}

QSize RealtimeChartArea::sizeHint() const { return {200, 40}; }

void RealtimeChartArea::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

void RealtimeChartArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width changes the history that fits, so the slots are worked out again.
  redraw();
}

}  // namespace corvexa::playback
