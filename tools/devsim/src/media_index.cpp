/*
 * Turns the recording folders into JSON listings. A segment's start time is held in its file name,
 * in UTC with a closing Z, and its end is a fixed length later, so segments() never opens a
 * recording. segment_file_name() and segment_start() share one format and have to stay each
 * other's inverse.
 */
#include "media_index.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimeZone>

#include "device_tree.h"

namespace corvexa::devsim {

namespace {

constexpr const char* kNameFormat = "yyyyMMddTHHmmss";

}  // namespace

QDateTime MediaIndex::segment_start(const QString& file_name) {
  QString stem = QFileInfo(file_name).completeBaseName();
  if (!stem.endsWith('Z')) return {};
  stem.chop(1);
  QDateTime start = QDateTime::fromString(stem, kNameFormat);
  // The parsed time counts as local at first; this keeps its digits and declares them UTC, with no
  // shift.
  start.setTimeZone(QTimeZone::utc());
  return start;
}

MediaIndex::MediaIndex(const DeviceTree& tree) : tree_(tree) {}

QString MediaIndex::segment_file_name(const QDateTime& start) {
  return start.toUTC().toString(kNameFormat) + "Z.mp4";
}

QString MediaIndex::iso_local(const QDateTime& time) {
  const QDateTime local = time.toLocalTime();
  // Qt writes an offset such as +02:00 only for times that carry one; plain local time would come
  // out without it.
  return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QStringList MediaIndex::recorded(const QString& kind) const {
  const auto folder = tree_.resolve(QString("%1/%2").arg(kMediaFolder, kind));
  if (!folder) return {};
  return QDir(*folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QJsonArray MediaIndex::segments(const QString& kind, const QString& name, const QDateTime& from,
                                const QDateTime& to) const {
  QJsonArray items;
  const QString rel = QString("%1/%2/%3").arg(kMediaFolder, kind, name);
  const auto folder = tree_.resolve(rel);
  if (!folder || name.contains('/')) return items;
  const QFileInfoList files = QDir(*folder).entryInfoList({"*.mp4"}, QDir::Files, QDir::Name);
  for (const QFileInfo& file : files) {
    const QDateTime start = segment_start(file.fileName());
    if (!start.isValid()) continue;
    const QDateTime end = start.addSecs(kSegmentSeconds);
    // Keeps segments that overlap the period. One that ends exactly at from, or starts exactly at
    // to, is left out.
    if ((from.isValid() && end <= from) || (to.isValid() && start >= to)) continue;
    items.append(QJsonObject{{"from", iso_local(start)},
                             {"to", iso_local(end)},
                             {"src", QString("/rec/%1/%2/%3").arg(kind, name, file.fileName())},
                             {"size", file.size()},
                             {"name", name}});
  }
  return items;
}

}  // namespace corvexa::devsim
