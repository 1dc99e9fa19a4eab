/*
 * Maps the store's metric and label names to what the filter tiles show, using fixed tables for
 * display names and colour groups, with a fallback for names the tables lack. It also reduces a
 * metric listing to the names a selector can carry. The tables are built on first use and only
 * read afterwards, so results depend on the arguments alone.
 */
#include "playback/panel/filter_texts.h"

#include <QColor>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "playback/panel/panel_logging.h"

namespace corvexa::playback {
namespace {

const QHash<QString, QString>& metric_display_names() {
  static const QHash<QString, QString> names{
      {"detection.line_crossing.sum5s_val", "Line Crossings (5s)"},
      {"detection.objects_in_roi.max5s_val", "Objects in ROIs (5s)"},
      {"detection.objects_on_scene.max10s_val", "Objects on Scene (10s)"},
      {"detection.objects_on_scene.max5s_val", "Objects on Scene (5s)"},
      {"detection.scene_occupation.5s_val", "Scene Occupation (5s)"},
      {"detection.scene_loitering.5s_val", "Scene Loitering (5s)"},
      {"detection.roi_occupation.5s_val", "ROI Occupation (5s)"},
      {"detection.roi_loitering.5s_val", "ROI Loitering (5s)"},
      {"alert_val", "Alerts"},
      {"pipeline.fps_val", "Pipeline performance"},
      {"pipeline.tampering_checks_val", "Tampering checking"},
  };
  return names;
}

const QHash<QString, QString>& label_display_names() {
  static const QHash<QString, QString> names{
      {"class_name", "Object types"},       {"source", "Streams"},
      {"roi_name", "Regions of interest"},  {"lc_name", "Line crossing"},
      {"pipeline", "Analytical pipelines"}, {"_type_spec", "Alert types"},
      {"event_type", "Event mode"},         {"pipeline_name", "Analytical pipeline names"},
  };
  return names;
}

// Base colours of the colour groups (the alpha only matters on the timeline).
const QColor NONE_COLOR(94, 94, 94, 96);
const QColor DETECTION_COLOR(54, 128, 45, 128);
const QColor ALERT_COLOR(168, 54, 45, 220);
const QColor PERF_COLOR(34, 34, 34, 48);

QColor group_color(const QString& metric_type) {
  // The prefix test comes first, so a detection metric that has no display name still gets its
  // group's colour. The table below is matched exactly, case included.
  if (metric_type.startsWith(QLatin1String("detection."), Qt::CaseInsensitive))
    return DETECTION_COLOR;
  static const QHash<QString, QColor> by_name{
      {"alert_val", ALERT_COLOR},       {"_type_spec", ALERT_COLOR},
      {"pipeline.fps_val", PERF_COLOR}, {"pipeline.tampering_checks_val", PERF_COLOR},
      {"class_name", DETECTION_COLOR},  {"roi_name", DETECTION_COLOR},
  };
  // Labels such as source and pipeline are not in the table and get the neutral grey.
  return by_name.value(metric_type, NONE_COLOR);
}

}  // namespace

QString filter_metric_text(const QString& metric) {
  return metric_display_names().value(metric, metric);
}

QString filter_group_title(const QString& label) {
  // Upper-casing follows the lookup, so it applies to unknown labels too: class_name gives "OBJECT
  // TYPES" and zone_id gives "ZONE_ID".
  return label_display_names().value(label, label).toUpper();
}

QString filter_tile_color(const QString& metric_type) {
  const QColor color = group_color(metric_type);
  // Alpha is left out, which makes the tile opaque: class_name gives "rgb(54,128,45)".
  return QStringLiteral("rgb(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

QStringList usable_metric_names(const QStringList& names) {
  // The first character class must match once, so an empty name fails as well. For example,
  // pipeline.fps_val passes, while 5s_val and a-b do not.
  static const QRegularExpression bare_name(QStringLiteral("^[A-Za-z_:][A-Za-z0-9_:.]*$"));
  QStringList usable;
  QSet<QString> seen;
  for (const QString& name : names) {
    if (seen.contains(name)) continue;
    // Recorded before the check, so an unusable name that is listed twice is logged once.
    seen.insert(name);
    if (!bare_name.match(name).hasMatch()) {
      qCWarning(LOG_PANEL).noquote() << "Metric name not usable in a selector, skipped:"
                                     << (name.isEmpty() ? QStringLiteral("(empty)") : name);
      continue;
    }
    usable << name;
  }
  return usable;
}

}  // namespace corvexa::playback
