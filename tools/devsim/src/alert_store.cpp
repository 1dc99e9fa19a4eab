/*
 * Appends alert records to one file of the device tree as compact JSON lines and reads that whole
 * file again for each pull. One mutex covers both, so a pull through the same object cannot meet a
 * half-written line.
 */
#include "alert_store.h"

#include <QFile>
#include <QJsonDocument>
#include <algorithm>

#include "device_tree.h"

namespace corvexa::devsim {

AlertStore::AlertStore(const DeviceTree& tree) : tree_(tree) {}

QJsonArray AlertStore::newer_than(double timestamp_ms) {
  std::lock_guard lock(mutex_);
  QList<QJsonObject> records;
  for (const QByteArray& line : tree_.read(kFile).value_or("").split('\n')) {
    const QJsonObject record = QJsonDocument::fromJson(line).object();
    // A blank or broken line parses to an empty object and counts as -1, so a threshold of -1 or
    // more drops it.
    if (record.value("_data_ts").toDouble(-1) > timestamp_ms) records.append(record);
  }
  std::sort(records.begin(), records.end(), [](const QJsonObject& a, const QJsonObject& b) {
    return a.value("_data_ts").toDouble() < b.value("_data_ts").toDouble();
  });
  QJsonArray items;
  for (const QJsonObject& record : records) items.append(record);
  return items;
}

void AlertStore::append(const QJsonObject& record) {
  std::lock_guard lock(mutex_);
  const auto path = tree_.resolve(kFile);
  if (!path) return;
  QFile file(*path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Append))
    file.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
}

}  // namespace corvexa::devsim
