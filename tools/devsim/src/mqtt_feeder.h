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

// Publishes what a running device puts on its event bus: frame rates and
// detection metrics every second, system statistics, and now and then an
// alert (also kept for the alerts pull). A missing broker is retried quietly.
class MqttFeeder {
public:
  MqttFeeder(const DeviceCatalog& catalog, DeviceState& state, AlertStore& alerts,
             QString broker_url, QString serial);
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
  void publish_tick(qint64 tick);
  void publish_pipelines(qint64 tick, qint64 now_ms);
  void publish_statistics(qint64 now_ms);
  void publish_alerts(qint64 tick, qint64 now_ms);

  const DeviceCatalog& catalog_;
  DeviceState& state_;
  AlertStore& alerts_;
  QString broker_url_;
  QString serial_;
  std::unique_ptr<mqtt::async_client> client_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace corvexa::devsim
