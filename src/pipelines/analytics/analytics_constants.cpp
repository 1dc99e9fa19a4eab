/*
 * Holds the table of rule kinds and turns a kind plus a stream id or position into a section name,
 * and an editor section name back into its kind and stream id.
 */
#include "pipelines/analytics/analytics_constants.h"

namespace corvexa::pipelines {

const QList<AnalyticsKindInfo>& analytics_kinds() {
  // The rows must stay in the order of the AnalyticsKind enum, because kind_info uses the enum
  // value as the index.
  static const QList<AnalyticsKindInfo> kinds{
      {AnalyticsKind::ROI, ROI_SECTION_PREFIX, ROI_PROP_PREFIX, "Roi filtering", "ROI"},
      {AnalyticsKind::OC, OC_SECTION_PREFIX, ROI_PROP_PREFIX, "Overcrowding detection", "OC"},
      {AnalyticsKind::LC, LC_SECTION_PREFIX, ROI_LC_PREFIX, "Line crossing detection", "LC"},
      {AnalyticsKind::DIR, DIR_SECTION_PREFIX, ROI_DIR_PREFIX, "Direction detection", "DIRECTION"},
  };
  return kinds;
}

const AnalyticsKindInfo& kind_info(AnalyticsKind kind) {
  return analytics_kinds().at(static_cast<int>(kind));
}

QString editor_section_name(AnalyticsKind kind, const QString& stream_id) {
  return QString::fromLatin1(SHADOW_PREFIX) + kind_info(kind).section_prefix + "-" + stream_id;
}

QString device_section_name(AnalyticsKind kind, int position) {
  return kind_info(kind).section_prefix + "-" + QString::number(position);
}

bool parse_editor_section_name(const QString& section, EditorSectionName* parsed) {
  const QString shadow = QString::fromLatin1(SHADOW_PREFIX);
  if (!section.startsWith(shadow)) return false;
  const QString rest = section.mid(shadow.size());
  for (const AnalyticsKindInfo& info : analytics_kinds()) {
    const QString head = info.section_prefix + "-";
    // The size check refuses a name with nothing after the dash. For example,
    // "EDITOR_line-crossing-stream-cam-1" gives LC and "cam-1".
    if (rest.startsWith(head) && rest.size() > head.size()) {
      // A null parsed only asks whether the name matches; on failure the target is left untouched.
      if (parsed) *parsed = {info.kind, rest.mid(head.size())};
      return true;
    }
  }
  return false;
}

}  // namespace corvexa::pipelines
