#pragma once

#include <QJsonObject>
#include <QString>
#include <mutex>

namespace corvexa::recorder {

// The recorder's log: one JSON object per line, appended and flushed at once
// so a test reads what was recorded as soon as the answer arrived. Written
// from the HTTP threads and the SMTP event loop, hence the mutex.
class RecordLog {
public:
  explicit RecordLog(QString path);
  // Adds "time" (local ISO 8601 with milliseconds) and writes the line.
  void write(QJsonObject record);

private:
  QString path_;
  std::mutex mutex_;
};

}  // namespace corvexa::recorder
