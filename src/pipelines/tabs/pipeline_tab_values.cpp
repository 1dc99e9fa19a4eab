/*
 * Builds the pairs of stored value and visible label that the settings lists offer, and converts
 * class id lists to and from their colon-separated text. The functions keep no state: a call
 * builds its result anew.
 */
#include "pipelines/tabs/pipeline_tab_values.h"

#include <algorithm>

#include "config/config_constants.h"

namespace corvexa::pipelines {

config::ComboboxActive::Values log_level_values() {
  config::ComboboxActive::Values values;
  for (const char* level : {"DEBUG", "INFO", "WARNING", "ERROR"})
    values.append({QString::fromLatin1(level), QString::fromLatin1(level)});
  return values;
}

config::ComboboxActive::Values tracker_values() {
  return {{QString::fromLatin1(IOU_TRACKER_LIB), QStringLiteral("IOU tracker")},
          {QString::fromLatin1(KLT_TRACKER_LIB), QStringLiteral("KLT tracker")}};
}

config::ComboboxActive::Values iou_threshold_values() {
  config::ComboboxActive::Values values;
  // Counting whole tenths avoids the drift of adding 0.1 repeatedly: 3 gives the value 0.3 and the
  // label "30 %".
  for (int tenths = 1; tenths <= 9; ++tenths)
    values.append({tenths / 10.0, QStringLiteral("%1 %").arg(tenths * 10)});
  return values;
}

config::ComboboxActive::Values font_size_values() {
  config::ComboboxActive::Values values;
  for (int size : config::FONT_SIZES) values.append({size, QString::number(size)});
  return values;
}

config::ComboboxActive::Values font_type_values() {
  QStringList families;
  for (const char* family : config::FONT_TYPES) families << QString::fromLatin1(family);
  // QString's own comparison goes by character code, so capitals sort before small letters.
  std::sort(families.begin(), families.end());
  config::ComboboxActive::Values values;
  for (const QString& family : families) values.append({family, family});
  return values;
}

config::ComboboxActive::Values analytics_osd_mode_values() {
  return {{0, QStringLiteral("Disables display of any lines, rois and text")},
          {1, QStringLiteral("Display only lines, rois and static text")},
          {2, QStringLiteral("Display all information and all events")}};
}

config::ComboboxActive::Values as_combobox_values(const QList<OfferedValue>& offered) {
  config::ComboboxActive::Values values;
  for (const OfferedValue& entry : offered) values.append({entry.value, entry.label});
  return values;
}

// Parts are trimmed and empty ones dropped: "0: 2::5" gives 0, 2 and 5, and an empty text gives an
// empty list instead of one empty id. Order and duplicates are kept, and "-1" passes through like
// any other id.
QStringList split_class_ids(const QString& stored) {
  QStringList ids;
  for (const QString& item : stored.split(QLatin1Char(':'))) {
    const QString id = item.trimmed();
    if (!id.isEmpty()) ids << id;
  }
  return ids;
}

// Writes the tidy form, so "0: 2::5" comes back as "0:2:5" after a split and a join.
QString join_class_ids(const QStringList& ids) { return ids.join(QLatin1Char(':')); }

}  // namespace corvexa::pipelines
