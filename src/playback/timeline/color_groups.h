#pragma once
// Colour groups of the timeline's rows: which base colour a series is drawn
// in, and the eleven shades of it that encode a sample's value (higher values
// lighter). The colours are part of the timeline's look, not of the theme.

#include <QColor>
#include <QHash>
#include <QSet>
#include <QString>
#include <array>
#include <optional>

namespace corvexa::playback {

enum class MetricsColorGroup { NONE = 0, DETECTION = 1, ALERT = 2, PERF = 3 };

inline constexpr int COLOR_GROUP_COUNT = 4;
inline constexpr int SHADE_COUNT = 11;
inline constexpr int MAX_SHADE = SHADE_COUNT - 1;

using ShadeSet = std::array<QColor, SHADE_COUNT>;

QColor base_color(MetricsColorGroup group);
// Group -> metric and label names it holds (the filter tiles use the label
// names, the rows only the metric names).
const QHash<MetricsColorGroup, QSet<QString>>& METRICS_COLOR_GROUPS_BY_NAME();
// The group listing the metric, DETECTION when none does.
MetricsColorGroup color_group_of_metric(const QString& metric);
// Shade i is the base colour lightened to 100 + 20 i percent.
ShadeSet color_shades(MetricsColorGroup group);
// The shade a sample's value is drawn in: its whole part clamped to 0…10;
// none for a value that is not a number.
std::optional<int> shade_of_value(double value);

}  // namespace corvexa::playback
