#pragma once
// The display attributes of a detector's classes in its model document:
// defaults in class-attrs-all, per-class overrides in class-attrs-<id>, fill
// colours in property/hw-blend-color-attr; and the edits the class tiles make.
// The edit functions change the document only; the caller announces the
// sections they name, with itself as origin.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include "pipelines/models/blend_colors.h"

namespace corvexa::config {
class RawConfigParserNotifable;
}

namespace corvexa::pipelines {

inline constexpr const char* CLASS_ATTRS_ALL = "class-attrs-all";
inline constexpr const char* BORDER_COLOR_KEY = "border-color";
inline constexpr const char* THRESHOLD_KEY = "pre-cluster-threshold";
inline constexpr const char* DEFAULT_BORDER_COLOR = "0.8;0.8;0.8;0.8";
inline constexpr double DEFAULT_THRESHOLD = 0.25;
// A threshold this close to the default is the default: a slider nudged by a
// step or two should not turn a class into a customised one.
inline constexpr double THRESHOLD_TOLERANCE = 0.03;

// "class-attrs-3" for class 3.
QString class_section(int class_id);

struct DetectionClassValues {
  int class_id = 0;
  QString class_name;
  double threshold = DEFAULT_THRESHOLD;
  QColor border_color;  // invalid: none
  QColor blend_color;   // invalid: none
  bool customized = false;
};

// class-attrs-all/pre-cluster-threshold, 0.25 when absent or unreadable.
double default_threshold(const config::RawConfigParserNotifable& model);
// class-attrs-all/border-color, 0.8;0.8;0.8;0.8 when absent.
QColor default_border_color(const config::RawConfigParserNotifable& model);
BlendColors read_blend_colors(const config::RawConfigParserNotifable& model);

// One entry per label, in order, its index as class id: the defaults
// overridden by the class's own section, its fill colour, and whether it is
// customised (own border colour, a non-zero own threshold, or a fill colour).
QList<DetectionClassValues> read_class_values(const config::RawConfigParserNotifable& model,
                                              const QStringList& labels);

// What an edit changed, for the caller's announcement.
struct ClassEdit {
  bool changed = false;
  QStringList sections;  // to announce, in order
};

// Stores the threshold in the class's section when it differs from the
// default by more than THRESHOLD_TOLERANCE. A value back within the tolerance
// stores nothing and drops an earlier own threshold, so the class follows the
// default again.
ClassEdit store_class_threshold(config::RawConfigParserNotifable& model, int class_id,
                                double threshold);
// A valid colour is stored in float form; an invalid one removes the key.
ClassEdit store_class_border(config::RawConfigParserNotifable& model, int class_id,
                             const QColor& colour);
// Sets or (for an invalid colour) drops the class's fill entry and rewrites
// the key from all entries.
ClassEdit store_class_blend(config::RawConfigParserNotifable& model, int class_id,
                            const QColor& colour);
// Removes the classes' own sections and fill entries.
ClassEdit clear_class_customization(config::RawConfigParserNotifable& model,
                                    const QList<int>& class_ids);

}  // namespace corvexa::pipelines
