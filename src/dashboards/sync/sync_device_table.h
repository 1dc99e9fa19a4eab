#pragma once
// The devices the open alert dashboards follow: one SyncDevice per serial and
// the instance ids of the dashboards following it; a device lives as long as
// one dashboard follows it.
//
// Threads: any. Every member runs under the device lock, which is held only
// while the table is read or changed, never across a call out. Devices are
// handed out as shared pointers, so a pull may keep writing a device's pull
// state after its last dashboard went.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <mutex>

#include "dashboards/store/sync_status.h"

namespace corvexa::dashboards {

class SyncDeviceTable {
public:
  // Adds the dashboard to each serial's followers, making devices as needed.
  void add(const QString& instance_id, const QSet<QString>& serials);
  // Takes the dashboard off every serial; returns the serials no one follows
  // any more, which are dropped.
  QStringList remove(const QString& instance_id);

  // The registered devices among `serials` (all of them when empty), by
  // serial.
  QList<SyncDevicePtr> devices(const QSet<QString>& serials = {}) const;
  // Copies of the states of the devices one dashboard follows, by serial.
  QList<SyncDeviceState> states_of(const QString& instance_id) const;
  bool contains(const QString& serial) const;
  bool empty() const;

  // True when the device is registered and its push state changed.
  bool set_push_status(const QString& serial, SyncStatus status);

private:
  struct Entry {
    SyncDevicePtr device;
    QSet<QString> followers;
  };

  mutable std::mutex lock_;
  std::map<QString, Entry> devices_;  // ordered, so listings come by serial
};

}  // namespace corvexa::dashboards
