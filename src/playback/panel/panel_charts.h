#pragma once
// The side panel's two real-time charts: the media bit rate, redrawn with
// every statistics record, and one frame-rate chart per stream, redrawn by
// the panel's timer and showing the last value while no new one comes.
// Both are squared bars of one-second averages, 6 px wide.
// Event-loop thread only.

#include <QString>

#include "playback/realtime_chart.h"

class QWidget;

namespace corvexa::playback {

// Squared bars (style 5) of one-second averages, 6 px wide, no gradient or
// grid: the look of every chart of the console.
RealtimeChartAreaSettings panel_chart_settings(bool redraw_on_value);

// "Bitrate" in "kbps", shown as "{:07.1f}".
RealtimeChart* make_bitrate_chart(QWidget* parent);
// The stream's name in "fps", shown as "{:03.0f}".
RealtimeChart* make_stream_rate_chart(const QString& stream, QWidget* parent);

}  // namespace corvexa::playback
