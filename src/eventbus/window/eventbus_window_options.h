#pragma once
// What the event-bus window takes from its maker besides the device: the
// makers of its two main tabs (the alerts and the notification channels
// windows live beside it and are given by the application; tests give
// stand-ins), the MQTT viewer's port and times, and the operator dialogs.
// Event-loop thread only.

#include <QJsonObject>
#include <chrono>
#include <functional>

#include "eventbus/mqtt/mqtt_viewer.h"
#include "shell/app_services.h"

class QWidget;

namespace corvexa::config {
class ConfigurationManager;
class StatusMessagesView;
}  // namespace corvexa::config

namespace corvexa::eventbus {

// What a tab of the window works with; everything belongs to the window.
struct EventbusTabContext {
  config::ConfigurationManager* manager = nullptr;
  QJsonObject device;
  shell::AppServices services;
  config::StatusMessagesView* journal = nullptr;
};

// A tab's widget, parented to `parent`. A widget with a stop() slot is
// stopped with the window.
using EventbusTabMaker = std::function<QWidget*(const EventbusTabContext&, QWidget* parent)>;

struct EventbusWindowOptions {
  // Empty: the window has no such tab.
  EventbusTabMaker alerts_tab;    // "Situation analysis"
  EventbusTabMaker channels_tab;  // "Notification channels"
  // The Save button stays busy this long after the upload ended.
  std::chrono::milliseconds busy_minimum{500};
  // The collision check waits until the loaded window has been painted.
  std::chrono::milliseconds collision_check_delay{100};
  // Tells about other open editors of the same device; empty takes the
  // configuration area's dialog.
  std::function<void(QWidget* parent, const QJsonObject& record)> collisions;
  // An empty port source takes the device's tunnel from the services'
  // connection manager.
  MqttViewerOptions mqtt;
};

// The device's local MQTT port while its tunnel is up, from the manager.
conn::EventbusListener::MqttPortSource mqtt_port_from_connections(
    const shell::AppServices& services, const QString& device_id);

}  // namespace corvexa::eventbus
