#pragma once
// A titled real-time bar chart: the current value with its unit, the minimum
// and maximum of the kept history, and the bar area. Event-loop thread only.

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "playback/realtime_chart_area.h"

class QLabel;

namespace corvexa::playback {

class RealtimeChart : public QWidget {
  Q_OBJECT
public:
  RealtimeChart(const QString& title, const QString& unit, bool value_recalc_si_system,
                const QString& value_format, bool fixed_width_value, int area_style,
                const RealtimeChartAreaSettings& settings, bool keep_showing_last_value = false,
                QWidget* parent = nullptr);

  // 0 or none is ignored.
  void add_value(std::optional<double> value);
  // As add_value with an explicit wall-clock time (seconds since the epoch).
  void add_value_at(double value, double now_seconds);
  void manual_update();
  void manual_update_at(double now_seconds);
  void clear();

  void set_title(const QString& title);
  void set_text_color(const QColor& color);
  void set_line_color(const QColor& color);

  QString title() const;
  QString value_text() const;
  QString unit_text() const;
  QString min_text() const;
  QString max_text() const;
  // None for STYLE_NONE.
  RealtimeChartArea* area() const { return area_; }

protected:
  void changeEvent(QEvent* event) override;

private:
  void build_layout(const QString& title, bool fixed_width_value);
  QString format(double value) const;
  void show_value(double value);
  void show_extremes();
  void apply_palette_colors();

  QString unit_;
  bool value_recalc_si_system_;
  QString value_format_;
  bool keep_showing_last_value_;
  RealtimeChartAreaSettings settings_;
  QLabel* title_label_ = nullptr;
  QLabel* value_label_ = nullptr;
  QLabel* unit_label_ = nullptr;
  QLabel* min_label_ = nullptr;
  QLabel* max_label_ = nullptr;
  RealtimeChartArea* area_ = nullptr;
};

}  // namespace corvexa::playback
