#pragma once
// An alerts dashboard's settings as its config.ini holds them (all in the
// default section): name, followed devices, categories and the notification
// sound. Reading fills the defaults of a file that lacks a key; writing sets
// every key. Event-loop thread only (the document's thread).

#include <QString>
#include <QStringList>

namespace corvexa::config {
class RawConfigParserNotifable;
}

namespace corvexa::dashboards {

struct DashboardSettings {
  QString name;
  QStringList devices;  // serial numbers; blank entries dropped
  QString alert_types;  // category keys joined by ","
  bool sound_on = true;
  QString sound_name = QStringLiteral("call-to-attention");
  int volume = 100;  // 0..100

  QString devices_text() const { return devices.join(QLatin1Char(',')); }
  bool operator==(const DashboardSettings&) const = default;
};

DashboardSettings read_dashboard_settings(const config::RawConfigParserNotifable& document);
// Sets the keys; the caller announces the change.
void write_dashboard_settings(config::RawConfigParserNotifable& document,
                              const DashboardSettings& settings);

}  // namespace corvexa::dashboards
