/*
 * Picks a timeline colour in steps: a metric's name gives its group, the group gives a base colour
 * and its set of shades, and the sample's value gives the index into that set.
 */
#include "playback/timeline/color_groups.h"

#include <algorithm>
#include <cmath>

namespace corvexa::playback {

QColor base_color(MetricsColorGroup group) {
  switch (group) {
    case MetricsColorGroup::DETECTION: return QColor(54, 128, 45, 128);
    case MetricsColorGroup::ALERT: return QColor(168, 54, 45, 220);
    case MetricsColorGroup::PERF: return QColor(34, 34, 34, 48);
    case MetricsColorGroup::NONE: break;
  }
  // Reached by NONE and by a value outside the enumeration.
  return QColor(94, 94, 94, 96);
}

const QHash<MetricsColorGroup, QSet<QString>>& METRICS_COLOR_GROUPS_BY_NAME() {
  static const QHash<MetricsColorGroup, QSet<QString>> groups{
      {MetricsColorGroup::ALERT, {QStringLiteral("alert_val"), QStringLiteral("_type_spec")}},
      {MetricsColorGroup::PERF,
       {QStringLiteral("pipeline.fps_val"), QStringLiteral("pipeline.tampering_checks_val")}},
      {MetricsColorGroup::DETECTION, {QStringLiteral("class_name"), QStringLiteral("roi_name")}},
  };
  return groups;
}

MetricsColorGroup color_group_of_metric(const QString& metric) {
  // The first group listing the name wins, so this order would decide if a name were added to two
  // groups.
  for (const MetricsColorGroup group :
       {MetricsColorGroup::ALERT, MetricsColorGroup::PERF, MetricsColorGroup::DETECTION}) {
    if (METRICS_COLOR_GROUPS_BY_NAME().value(group).contains(metric)) return group;
  }
  return MetricsColorGroup::DETECTION;
}

ShadeSet color_shades(MetricsColorGroup group) {
  const QColor base = base_color(group);
  ShadeSet shades;
  shades[0] = base;  // 100 %: lighter() would still move it by HSV rounding
  for (int i = 1; i < SHADE_COUNT; ++i) {
    // i = 1 gives 120 percent and i = 10 gives 300.
    shades[i] = base.lighter(100 + 20 * i);
    // lighter() works in HSV; keep the group's transparency exactly.
    shades[i].setAlpha(base.alpha());
  }
  return shades;
}

std::optional<int> shade_of_value(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // 7.9 gives 7, -3 gives 0 and 42 gives 10; clamping before the cast keeps huge values out of an
  // int conversion that would be undefined.
  const double whole = std::clamp(std::trunc(value), 0.0, double(MAX_SHADE));
  return int(whole);
}

}  // namespace corvexa::playback
