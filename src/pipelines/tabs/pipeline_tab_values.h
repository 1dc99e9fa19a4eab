#pragma once
// What the settings tabs' lists offer, each stored value with its label, and
// the classifier's class list in the pipeline file's form.

#include <QStringList>

#include "config/combobox_active.h"
#include "pipelines/editor/pipeline_offered_values.h"

namespace corvexa::pipelines {

inline constexpr const char* IOU_TRACKER_LIB =
    "/opt/nvidia/deepstream/deepstream-5.0/lib/libnvds_mot_iou.so";
inline constexpr const char* KLT_TRACKER_LIB =
    "/opt/nvidia/deepstream/deepstream-5.0/lib/libnvds_mot_klt.so";

config::ComboboxActive::Values log_level_values();
config::ComboboxActive::Values tracker_values();
// 0.1 .. 0.9 shown as "10 %" .. "90 %".
config::ComboboxActive::Values iou_threshold_values();
config::ComboboxActive::Values font_size_values();
// The font families in alphabetical order.
config::ComboboxActive::Values font_type_values();
config::ComboboxActive::Values analytics_osd_mode_values();
config::ComboboxActive::Values as_combobox_values(const QList<OfferedValue>& offered);

// `operate-on-class-ids`: indexes joined by ":"; "-1" alone selects all.
QStringList split_class_ids(const QString& stored);
QString join_class_ids(const QStringList& ids);

}  // namespace corvexa::pipelines
