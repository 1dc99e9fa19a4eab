#pragma once

#include <QJsonObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace mqtt {
class async_client;
}

namespace corvexa::devsim {

class AlertStore;
class DeviceCatalog;
class DeviceState;
class RuleEngine;

// Publishes what a running device puts on its event bus: frame rates and
// detection metrics every second, system statistics, and now and then an
// alert (also kept for the alerts pull). Every message it publishes is also
// judged by the device's alert rules (when given), whose alerts go out the
// same way. A missing broker is retried quietly.
class MqttFeeder {
public:
  MqttFeeder(const DeviceCatalog& catalog, DeviceState& state, AlertStore& alerts,
             QString broker_url, QString serial, RuleEngine* rules = nullptr);
  ~MqttFeeder();
  MqttFeeder(const MqttFeeder&) = delete;
  MqttFeeder& operator=(const MqttFeeder&) = delete;

  void start();
  void stop();

  static QJsonObject event(const QJsonObject& tags, double value, qint64 now_ms);
  static QJsonObject alert(const QString& type, const QString& title, const QString& message,
                           const QJsonObject& tags, qint64 now_ms);

private:
  void run();
  bool ensure_connected();
  void publish(const QString& topic, const QJsonObject& payload);
  void send(const QString& topic, const QJsonObject& payload);
  void raise(const QString& topic, QJsonObject record);
  qint64 unique_stamp(qint64 now_ms);
  void publish_tick(qint64 tick);
  void publish_pipelines(qint64 tick, qint64 now_ms);
  void publish_statistics(qint64 now_ms);
  void publish_alerts(qint64 tick, qint64 now_ms);

  const DeviceCatalog& catalog_;
  DeviceState& state_;
  AlertStore& alerts_;
  QString broker_url_;
  QString serial_;
  RuleEngine* rules_;
  qint64 now_ms_ = 0;         // the time of the tick being published
  qint64 last_stamp_ms_ = 0;  // alerts of one device never share a timestamp
  std::unique_ptr<mqtt::async_client> client_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace corvexa::devsim
