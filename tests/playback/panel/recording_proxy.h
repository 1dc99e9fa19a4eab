#pragma once
// A proxy in front of a simulated device's guest API that records every GET
// with all its parameters (repeated ones such as match[] included, which the
// device's own request log folds into one) and answers chosen paths itself.

#include <httplib.h>

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <mutex>
#include <thread>

namespace corvexa::playback::test {

class RecordingProxy {
public:
  struct Request {
    QString path;
    QList<std::pair<QString, QString>> params;  // in the order sent
    QStringList values(const QString& name) const;
  };

  explicit RecordingProxy(int device_port);
  ~RecordingProxy();
  RecordingProxy(const RecordingProxy&) = delete;
  RecordingProxy& operator=(const RecordingProxy&) = delete;

  // Answers GET `path` with 200 and this JSON body instead of the device.
  void answer(const QString& path, const QByteArray& json_body);
  // The requests so far whose path starts with `prefix`.
  QList<Request> requests(const QString& prefix = {}) const;
  // A device record that sends the guest API to this proxy.
  QJsonObject record() const;

private:
  httplib::Server server_;
  mutable std::mutex mutex_;
  QHash<QString, QByteArray> canned_;  // guarded by mutex_
  QList<Request> requests_;            // guarded by mutex_
  int device_port_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace corvexa::playback::test
