/*
 * Holds the tables that turn internal metric and label names into the text a user reads. Each is
 * built on the first call and then shared by reference; metric_display_name consults the metric
 * table alone.
 */
#include "playback/timeline/timeline_constants.h"

namespace corvexa::playback {

// A function-local static avoids depending on the initialization order of globals in other files,
// and its reference stays valid while the program runs. Keys match whole and case-sensitively.
const QHash<QString, QString>& METRICS_NAMES() {
  static const QHash<QString, QString> names{
      {QStringLiteral("detection.line_crossing.sum5s_val"), QStringLiteral("Line Crossings (5s)")},
      {QStringLiteral("detection.objects_in_roi.max5s_val"),
       QStringLiteral("Objects in ROIs (5s)")},
      {QStringLiteral("detection.objects_on_scene.max10s_val"),
       QStringLiteral("Objects on Scene (10s)")},
      {QStringLiteral("detection.objects_on_scene.max5s_val"),
       QStringLiteral("Objects on Scene (5s)")},
      {QStringLiteral("detection.scene_occupation.5s_val"),
       QStringLiteral("Scene Occupation (5s)")},
      {QStringLiteral("detection.scene_loitering.5s_val"), QStringLiteral("Scene Loitering (5s)")},
      {QStringLiteral("detection.roi_occupation.5s_val"), QStringLiteral("ROI Occupation (5s)")},
      {QStringLiteral("detection.roi_loitering.5s_val"), QStringLiteral("ROI Loitering (5s)")},
      {QStringLiteral("alert_val"), QStringLiteral("Alerts")},
      {QStringLiteral("pipeline.fps_val"), QStringLiteral("Pipeline performance")},
      {QStringLiteral("pipeline.tampering_checks_val"), QStringLiteral("Tampering checking")},
  };
  return names;
}

// These keys are label names, so metric_display_name does not find them: given "source" it returns
// "source".
const QHash<QString, QString>& KEY_NAMES() {
  static const QHash<QString, QString> names{
      {QStringLiteral("class_name"), QStringLiteral("Object types")},
      {QStringLiteral("source"), QStringLiteral("Streams")},
      {QStringLiteral("roi_name"), QStringLiteral("Regions of interest")},
      {QStringLiteral("lc_name"), QStringLiteral("Line crossing")},
      {QStringLiteral("pipeline"), QStringLiteral("Analytical pipelines")},
      {QStringLiteral("_type_spec"), QStringLiteral("Alert types")},
      {QStringLiteral("event_type"), QStringLiteral("Event mode")},
      {QStringLiteral("pipeline_name"), QStringLiteral("Analytical pipeline names")},
  };
  return names;
}

// The text doubles as the default of the lookup: "pipeline.fps_val" becomes "Pipeline
// performance", while an unlisted name comes back unchanged. The lookup adds nothing to the table.
QString metric_display_name(const QString& text) { return METRICS_NAMES().value(text, text); }

}  // namespace corvexa::playback
