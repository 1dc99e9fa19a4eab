#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <mutex>

namespace corvexa::devsim {

class DeviceTree;

// Alerts the device's event bus has raised, kept as JSON lines in
// var/lib/ai/shared_data/alerts.jsonl; live alerts are appended so that a pull
// after an MQTT alert finds it too.
class AlertStore {
public:
  explicit AlertStore(const DeviceTree& tree);

  // Records newer than the timestamp (milliseconds), oldest first.
  QJsonArray newer_than(double timestamp_ms);
  void append(const QJsonObject& record);

  static constexpr const char* kFile = "var/lib/ai/shared_data/alerts.jsonl";

private:
  const DeviceTree& tree_;
  std::mutex mutex_;
};

}  // namespace corvexa::devsim
