/*
 * Builds the panel's charts from one shared set of area settings, so they look alike and differ in
 * title, unit, number format and redraw policy.
 */
#include "playback/panel/panel_charts.h"

namespace corvexa::playback {

// With redraw_on_value false, new values do not trigger the redraw; the owner has to call
// manual_update(), as the performance tab does from its timer.
RealtimeChartAreaSettings panel_chart_settings(bool redraw_on_value) {
  RealtimeChartAreaSettings settings;
  settings.seconds_per_group = 1;
  settings.style = STYLE_SQUARED_BARS2;
  settings.group_value_mode = PAINT_AVG;
  settings.bar_width = AREA_BAR_WIDTH;
  settings.redraw_on_value = redraw_on_value;
  settings.gradient = false;
  settings.grid_lines = false;
  return settings;
}

RealtimeChart* make_bitrate_chart(QWidget* parent) {
  return new RealtimeChart(QObject::tr("Bitrate"), QStringLiteral("kbps"), false,
                           QStringLiteral("{:07.1f}"), true, STYLE_SQUARED_BARS2,
                           panel_chart_settings(true), false, parent);
}

RealtimeChart* make_stream_rate_chart(const QString& stream, QWidget* parent) {
  return new RealtimeChart(stream, QStringLiteral("fps"), false, QStringLiteral("{:03.0f}"), true,
                           STYLE_SQUARED_BARS2, panel_chart_settings(false), true, parent);
}

}  // namespace corvexa::playback
