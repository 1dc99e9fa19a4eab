/*
 * Converts between the stored class text and lists of class indexes, dropping duplicates and
 * indexes outside the offered range both ways.
 */
#include "pipelines/analytics/class_id_selection.h"

#include <QSet>
#include <algorithm>

#include "pipelines/analytics/analytics_constants.h"

namespace corvexa::pipelines {

QList<int> class_ids_from_value(const QString& value, int offered) {
  QList<int> ids;
  if (value.trimmed() == QLatin1String(ALL_CLASSES)) {
    for (int id = 0; id < offered; ++id) ids << id;
    return ids;
  }
  // The order of the text is kept: with 4 offered, "3;1;9;1" gives 3, 1.
  for (const QString& item : value.split(';', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int id = item.trimmed().toInt(&ok);
    if (ok && id >= 0 && id < offered && !ids.contains(id)) ids << id;
  }
  return ids;
}

QString class_id_value(const QList<int>& selected, int offered) {
  QList<int> ids;
  for (int id : selected)
    if (id >= 0 && id < offered && !ids.contains(id)) ids << id;
  // Comparing sizes is enough because ids holds distinct, in-range indexes. With 4 offered, {2, 0,
  // 2} becomes "0;2", while an empty selection becomes an empty text.
  if (ids.size() == offered) return QString::fromLatin1(ALL_CLASSES);
  std::sort(ids.begin(), ids.end());
  QStringList texts;
  for (int id : ids) texts << QString::number(id);
  return texts.join(';');
}

QStringList class_labels_for_value(const QString& value, const QStringList& labels) {
  QStringList chosen;
  for (int id : class_ids_from_value(value, labels.size())) chosen << labels.at(id);
  return chosen;
}

}  // namespace corvexa::pipelines
