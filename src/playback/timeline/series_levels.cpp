/*
 * Builds a series' path through the tree by growing a label prefix one label at a time and keying
 * each level by the prefix so far.
 */
#include "playback/timeline/series_levels.h"

#include <QVariant>

#include "playback/timeline/timeline_constants.h"

namespace corvexa::playback {

namespace {

const QString PIPELINE = QStringLiteral("pipeline");
const QString NAME = QStringLiteral("__name__");
const QString SOURCE = QStringLiteral("source");

// QJsonValue::toString() gives an empty string for a number, so other types become text by way of
// QVariant.
QString value_text(const QJsonValue& value) {
  return value.isString() ? value.toString() : value.toVariant().toString();
}

}  // namespace

QList<SeriesLevel> series_levels(const api::LabelSet& labels, bool pipeline_mode) {
  QList<SeriesLevel> levels;
  api::LabelSet prefix;
  auto add_level = [&](const QString& label) {
    if (!labels.contains(label)) return;
    prefix.insert(label, labels.value(label));
    levels.append({api::series_key(prefix), metric_display_name(value_text(labels.value(label)))});
  };
  add_level(PIPELINE);
  add_level(NAME);
  // QJsonObject keeps its keys sorted, which is the order the levels want.
  for (auto it = labels.begin(); it != labels.end(); ++it) {
    if (it.key() == PIPELINE || it.key() == NAME || it.key() == SOURCE) continue;
    add_level(it.key());
  }
  if (pipeline_mode) add_level(SOURCE);
  // Outside pipeline mode the prefix leaves out the source, so the last key is taken from the full
  // set; otherwise series differing only in source would share it.
  if (!levels.isEmpty()) levels.last().key = api::series_key(labels);
  return levels;
}

}  // namespace corvexa::playback
