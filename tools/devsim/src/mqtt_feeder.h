#pragma once

#include <QJsonObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace mqtt {
class async_client;
}

namespace corvexa::devsim {

class AlertStore;
class DeviceCatalog;
class DeviceState;
class Faults;
class RuleEngine;

// Publishes what a running device puts on its event bus: frame rates and
// detection metrics every second, system statistics, and now and then an
// alert (also kept for the alerts pull). Every message it publishes is also
// judged by the device's alert rules (when given), whose alerts go out the
// same way. A missing broker is retried quietly.
//
// With faults given, a second thread publishes live alerts at the rate the
// faults file asks for (`alerts_per_second`, instead of one every 20 s).
// Threads: the metrics thread owns the rules and the connection attempts; the
// alerts thread only raises alerts. Both share the client (Paho's publish is
// thread-safe), the alert store (locked inside) and the last alert stamp
// (stamp_mutex_).
class MqttFeeder {
public:
  MqttFeeder(const DeviceCatalog& catalog, DeviceState& state, AlertStore& alerts,
             QString broker_url, QString serial, RuleEngine* rules = nullptr,
             Faults* faults = nullptr);
  ~MqttFeeder();
  MqttFeeder(const MqttFeeder&) = delete;
  MqttFeeder& operator=(const MqttFeeder&) = delete;

  void start();
  void stop();

  static QJsonObject event(const QJsonObject& tags, double value, qint64 now_ms);
  static QJsonObject alert(const QString& type, const QString& title, const QString& message,
                           const QJsonObject& tags, qint64 now_ms);

  // The n-th alert of the device's own making: the three kinds in turn over
  // the pipelines, as a topic and a record stamped `now_ms`.
  std::pair<QString, QJsonObject> varied_alert(qint64 n, qint64 now_ms) const;

private:
  void run();
  void run_paced_alerts();
  bool ensure_connected();
  void publish(const QString& topic, const QJsonObject& payload);
  void send(const QString& topic, const QJsonObject& payload);
  void raise(const QString& topic, QJsonObject record);
  qint64 unique_stamp(qint64 now_ms);
  void publish_tick(qint64 tick);
  void publish_pipelines(qint64 tick, qint64 now_ms);
  void publish_statistics(qint64 now_ms);

  const DeviceCatalog& catalog_;
  DeviceState& state_;
  AlertStore& alerts_;
  QString broker_url_;
  QString serial_;
  RuleEngine* rules_;
  Faults* faults_;
  qint64 now_ms_ = 0;  // the time of the tick being published
  std::mutex stamp_mutex_;
  qint64 last_stamp_ms_ = 0;  // alerts of one device never share a timestamp
  std::unique_ptr<mqtt::async_client> client_;
  std::atomic<bool> running_{false};
  std::atomic<bool> paced_{false};  // the alerts thread has taken over the alerts
  std::thread thread_;
  std::thread alerts_thread_;
};

}  // namespace corvexa::devsim
