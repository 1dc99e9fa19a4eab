#pragma once
// Names, formats and sizes of the metrics timeline: what the user reads
// (display names of metrics and labels, time formats) and the geometry of the
// bar area, the time bar and its handles.

#include <QHash>
#include <QString>

namespace corvexa::playback {

// Time formats, local time: DD day, MM month, YYYY year, HH hour, mm minute,
// ss second, SS hundredths of a second.
inline constexpr const char* DT_FORMAT_DETAILED = "DD.MM.YYYY HH:mm:ss.SS";
inline constexpr const char* DT_FORMAT_DATE = "DD.MM.YYYY";
inline constexpr const char* DT_FORMAT_DATE_TIME_1 = "DD.MM HH:mm";
inline constexpr const char* DT_FORMAT_TIME_1 = "HH:mm";
inline constexpr const char* DT_FORMAT_TIME_2 = "HH:mm:ss";
inline constexpr const char* DT_FORMAT_TIME_3 = "HH:mm:ss";
inline constexpr const char* DT_FORMAT_TIME_4 = "HH:mm:ss.SS";

// Metric name -> the name the user reads.
const QHash<QString, QString>& METRICS_NAMES();
// Label name -> the name the user reads (the search filters use them).
const QHash<QString, QString>& KEY_NAMES();
// The display name of a metric, or the text itself when it names none.
QString metric_display_name(const QString& text);

// Pixels of snapping tolerance around a picked time.
inline constexpr int STICKY_POINTS = 15;

inline constexpr int INTERVAL_HANDLE_WIDTH = 38, INTERVAL_HANDLE_HEIGHT = 18;
inline constexpr int PLAY_HANDLE_SIZE = 28;
// Extra height of the time bar below its two text lines.
inline constexpr int TIME_BAR_EXTRA_HEIGHT = 28;
inline constexpr int SMALL_TICK_HEIGHT = 4;

inline constexpr int CURSOR_BAND_WIDTH = 24;
inline constexpr int CURSOR_TEXT_OFFSET_X = 18, CURSOR_TEXT_OFFSET_Y = 6;
inline constexpr int CURSOR_ALPHA = 64;
inline constexpr int CURSOR_LINE_WIDTH = 2;
inline constexpr int SELECTED_ROW_ALPHA = 64;
inline constexpr int INTERVAL_ALPHA = 96;
inline constexpr double MIN_BAR_WIDTH = 2;
inline constexpr int BAR_HEIGHT_REFERENCE = 4;
inline constexpr int COMPACT_BAR_THICKNESS = 6;
inline constexpr int SEGMENT_STRIP_THICKNESS = 8;
// A click without a second one draws this long an interval at first.
inline constexpr double PROPOSED_INTERVAL_SEC = 24;
inline constexpr int BLUR_RADIUS = 10;

inline constexpr int SERIES_TREE_MIN_WIDTH = 250;
inline constexpr int SEARCH_MAX_LENGTH = 32;
inline constexpr int BAR_AREA_STRETCH = 255;

// Object names of the time bar's handles (the style sheets give their icons).
inline constexpr const char* INTERVAL_START_NAME = "timelineIntervalStart";
inline constexpr const char* INTERVAL_PLAY_NAME = "timelineIntervalPlay";
inline constexpr const char* INTERVAL_FINISH_NAME = "timelineIntervalFinish";
inline constexpr const char* TREE_EXPAND_NAME = "tree_expand_button";
inline constexpr const char* TREE_COLLAPSE_NAME = "tree_collapse_button";
inline constexpr const char* PLAY_ICON = "play_arrow_FILL0_wght400_GRAD0_opsz48.svg";

}  // namespace corvexa::playback
