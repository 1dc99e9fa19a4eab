#pragma once
// Names of the analytics file's sections and keys, the four kinds of rule the
// editor draws, and the drawing constants every shape shares.

#include <QList>
#include <QString>

namespace corvexa::pipelines {

inline constexpr const char* SHADOW_PREFIX = "EDITOR_";
inline constexpr const char* ROI_SECTION_PREFIX = "roi-filtering-stream";
inline constexpr const char* OC_SECTION_PREFIX = "overcrowding-stream";
inline constexpr const char* LC_SECTION_PREFIX = "line-crossing-stream";
inline constexpr const char* DIR_SECTION_PREFIX = "direction-detection-stream";
inline constexpr const char* ROI_PROP_PREFIX = "roi-";
inline constexpr const char* ROI_LC_PREFIX = "line-crossing-";
inline constexpr const char* ROI_DIR_PREFIX = "direction-";

inline constexpr const char* PROPERTY_SECTION = "property";
inline constexpr const char* CONFIG_WIDTH_KEY = "config-width";
inline constexpr const char* CONFIG_HEIGHT_KEY = "config-height";
inline constexpr const char* ENABLE_KEY = "enable";
inline constexpr const char* CLASS_ID_KEY = "class-id";
inline constexpr const char* ALL_CLASSES = "-1";

inline constexpr int DEFAULT_CONFIG_IMG_WIDTH = 1920;
inline constexpr int DEFAULT_CONFIG_IMG_HEIGHT = 1080;

inline constexpr int PEN_WIDTH = 2;
inline constexpr int PEN_WIDTH_EDIT = 3;
inline constexpr int ACTIVE_ALPHA = 244;
inline constexpr int INACTIVE_ALPHA = 60;
inline constexpr int LABEL_FONT_EXTRA_POINTS = 6;
inline constexpr double ARROW_HEAD_LENGTH = 20.0;
inline constexpr double ARROW_TIP_ANGLE = 50.0;
inline constexpr double HANDLE_SIZE = 10.0;

inline constexpr const char* WARN_ALNUM = "Name must be alphanumeric";

enum class AnalyticsKind { ROI, OC, LC, DIR };

// What tells the kinds apart in the file and on screen.
struct AnalyticsKindInfo {
  AnalyticsKind kind;
  QString section_prefix;  // of the device section; the editor section adds SHADOW_PREFIX
  QString rule_prefix;
  QString title;      // the page's heading
  QString list_name;  // "ROI", "OC", "LC", "DIRECTION"
};

// ROI, OC, LC, DIR: the order in which a stream's sections are replicated.
const QList<AnalyticsKindInfo>& analytics_kinds();
const AnalyticsKindInfo& kind_info(AnalyticsKind kind);

// "EDITOR_roi-filtering-stream-<stream id>".
QString editor_section_name(AnalyticsKind kind, const QString& stream_id);
// "roi-filtering-stream-<position>".
QString device_section_name(AnalyticsKind kind, int position);

// The kind and stream id an editor section belongs to; false for any other
// section. The stream id is what follows the kind's prefix, so ids holding
// "-" are kept whole.
struct EditorSectionName {
  AnalyticsKind kind;
  QString stream_id;
};
bool parse_editor_section_name(const QString& section, EditorSectionName* parsed);

}  // namespace corvexa::pipelines
