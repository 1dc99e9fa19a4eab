#pragma once
// Keeps the latency of every device the console knows of measured: registered
// devices that had a connection record and addresses found by discovery, in
// ping workers of WORKER_CAPACITY devices each.
//
// What it needs is passed in, so it neither looks the main window up nor
// depends on the connection manager's class: a reader of the device registry,
// a function giving a connection record's `ip`, and the discoverer. The main
// window connects the connection manager's connection_status_changed to
// on_connection_status_changed and its own database_changed to
// on_database_changed.
//
// Threads: everything here runs on the event-loop thread; the ping loops run
// on this object's own pool and their results come back queued, as tcp_ping.
// Each worker guards its own device list.

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <vector>

#include "conn/devices_ping_worker.h"

namespace corvexa::conn {

class DeviceDiscoverer;

class DeviceMeasurements : public QObject {
  Q_OBJECT

public:
  using RegistryReader = std::function<QJsonArray()>;
  // The connection record's `ip` for a device id: the host it was last
  // reached at, empty before the first attempt and after a reset.
  using ConnectionIp = std::function<QString(const QString& id)>;

  struct Options {
    RegistryReader registry;  // get_database when empty
    ConnectionIp connection_ip;
    PingTimings timings;
    EchoFunction echo;  // ICMP echo when empty
  };

  // Connects to the discoverer's device_discovered when one is given.
  explicit DeviceMeasurements(Options options, const DeviceDiscoverer* discoverer = nullptr,
                              QObject* parent = nullptr);
  ~DeviceMeasurements() override;

  DeviceMeasurements(const DeviceMeasurements&) = delete;
  DeviceMeasurements& operator=(const DeviceMeasurements&) = delete;

  // Stops every ping loop and drops the workers; nothing is measured after.
  void close_all();

  // Handlers of the notifications named after them.
  void on_connection_status_changed(const QString& id);
  void on_device_discovered(const QString& serial, const QJsonObject& reply);
  void on_database_changed();

  // The measured ids, one list per worker in creation order.
  QList<QStringList> measured_ids() const;

Q_SIGNALS:
  // Round-trip time in seconds, or -1 when the device did not answer.
  void tcp_ping(QString id, double seconds);

private:
  void setup_workers(const QString& id, QString host);
  QString registry_host(const QString& id) const;
  DevicesPingWorker& worker_with_room();

  Options options_;
  bool closing_ = false;
  QThreadPool pool_;
  std::vector<std::unique_ptr<DevicesPingWorker>> workers_;
};

}  // namespace corvexa::conn
