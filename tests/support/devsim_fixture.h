#pragma once
// A simulated device for the API tests: devsim on free loopback ports over a
// freshly seeded root, with its faults file and request log; a stand-in API
// in front of it that answers chosen paths itself (for answers the device
// cannot be made to give, such as one request of a pair refused); and the
// communicator hooks that record what the main window would see.

#include <httplib.h>

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "api/authenticated_conn.h"
#include "api/generic_async_comunicator.h"
#include "support/free_port.h"

namespace corvexa::api::test {

using corvexa::test::free_port;

// A real VictoriaMetrics on a free loopback port over a fresh folder.
class VictoriaMetrics {
public:
  VictoriaMetrics();
  ~VictoriaMetrics();

  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  // Straight to the store, bypassing the device.
  ApiResponse get(const QString& path, const QVariantMap& fields) const;

private:
  QTemporaryDir data_;
  int port_;
  QProcess process_;
};

struct DeviceOptions {
  QString vm_url;             // the device's time-series store; none if empty
  int fill_metrics_days = 0;  // days of metrics devsim writes into it before it is ready
};

class Device {
public:
  explicit Device(const DeviceOptions& options = {});
  ~Device();

  const ConnectionPorts& ports() const { return ports_; }
  QString root() const { return root_.filePath("device"); }
  void set_faults(const QByteArray& json);

  // The request log so far: one object per request, in order. Waits (up to
  // 5 s) until it holds at least `at_least` lines, since a line is written
  // just after its answer went out.
  QList<QJsonObject> requests(int at_least = 0) const;
  // The logged requests whose path starts with `prefix`: as the log stands
  // now, or once it holds `at_least` of them (waiting up to 5 s, as above).
  QList<QJsonObject> requests(const QString& prefix, int at_least = 0) const;

private:
  QTemporaryDir root_;
  QString faults_;
  QString request_log_;
  QProcess process_;
  ConnectionPorts ports_;
};

// A simulated ONVIF camera (devsim_camera) on a free loopback port, user
// "admin": the device's camera listing and discovery ask it over the network.
class Camera {
public:
  explicit Camera(const QString& password);
  ~Camera();

  // host:port, as the console names a camera to the device.
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  QString device_service() const {
    return QStringLiteral("http://%1/onvif/device_service").arg(address());
  }

private:
  QProcess process_;
  int port_ = -1;
};

// Forwards GET requests to one of the device's APIs, except the paths given a
// canned answer, and records every request with all its parameters (repeated
// ones such as match[] included, which the device's own request log folds
// into one).
class StandIn {
public:
  struct Answer {
    int status;
    QByteArray content_type;
    QByteArray body;
  };
  struct Request {
    QString path;
    QList<std::pair<QString, QString>> params;  // in the order sent
    QStringList values(const QString& name) const;
  };
  explicit StandIn(int device_port);
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  void answer(const QString& path, const Answer& answer);
  // Answers GET `path` with 200 and this JSON body instead of the device.
  void answer_json(const QString& path, const QByteArray& body);
  // The requests so far whose path starts with `prefix`.
  QList<Request> requests(const QString& prefix = {}) const;
  int port() const { return port_; }
  // A record that sends every API of the console to this stand-in.
  QJsonObject record() const;

private:
  httplib::Server server_;
  mutable std::mutex mutex_;
  QHash<QString, Answer> canned_;  // guarded by mutex_
  QList<Request> requests_;        // guarded by mutex_
  int device_port_;
  int port_ = 0;
  std::thread thread_;
};

QJsonObject device_record(const QString& id);

// What the main window would see of the jobs.
struct Seen {
  int starts = 0;
  int stops = 0;
  QStringList texts;
  QStringList events;  // what a test records of the results delivered, in order
};

// Hooks for a communicator: device "dev1" is connected on `ports`.
ComunicatorHooks hooks_for(const ConnectionPorts& ports, Seen& seen);

// Runs the event loop until `stops` jobs have finished (at most 20 s).
void wait_for_stops(Seen& seen, int stops);

// Starts one operation through `start` (which gets the result callback) and
// waits until its job finished; the result if the callback was called.
template <class T, class Start>
std::optional<T> await_result(Seen& seen, Start&& start) {
  std::optional<T> result;
  const int before = seen.stops;
  start([&result](const T& value) { result = value; });
  wait_for_stops(seen, before + 1);
  return result;
}

// "<api> <METHOD> <path>" of every request, in order.
QStringList request_lines(const QList<QJsonObject>& requests);

}  // namespace corvexa::api::test
