/*
 * Stamps a record with the time and appends it as one compact JSON line; the file is opened anew
 * for each write, and without it the record is dropped.
 */
#include "record_log.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>

namespace corvexa::recorder {

RecordLog::RecordLog(QString path) : path_(std::move(path)) {}

void RecordLog::write(QJsonObject record) {
  record.insert("time", QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
  const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
  std::lock_guard lock(mutex_);
  // Declared after the lock, so the file is closed, and its buffer written out, before another
  // thread gets in.
  QFile file(path_);
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write(line);
}

}  // namespace corvexa::recorder
