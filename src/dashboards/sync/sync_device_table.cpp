/*
 * Keeps the followers of each device as a set of dashboard ids and drops a device with its last
 * follower. Members run under one non-recursive lock, so none of them may call another. Pulls work
 * on the shared pointers that devices() hands out, while dashboards read copied states through
 * states_of().
 */
#include "dashboards/sync/sync_device_table.h"

namespace corvexa::dashboards {

void SyncDeviceTable::add(const QString& instance_id, const QSet<QString>& serials) {
  const std::lock_guard guard(lock_);
  for (const QString& serial : serials) {
    Entry& entry = devices_[serial];
    if (!entry.device) entry.device = std::make_shared<SyncDevice>(serial);
    // A set, not a count: adding the same dashboard twice still takes one remove() to undo.
    entry.followers.insert(instance_id);
  }
}

QStringList SyncDeviceTable::remove(const QString& instance_id) {
  const std::lock_guard guard(lock_);
  QStringList dropped;
  for (auto it = devices_.begin(); it != devices_.end();) {
    // With A followed by d1 and d2 and B by d1 alone, removing d1 keeps A and returns B.
    it->second.followers.remove(instance_id);
    if (it->second.followers.isEmpty()) {
      dropped << it->first;
      it = devices_.erase(it);
    } else {
      ++it;
    }
  }
  return dropped;
}

QList<SyncDevicePtr> SyncDeviceTable::devices(const QSet<QString>& serials) const {
  const std::lock_guard guard(lock_);
  QList<SyncDevicePtr> found;
  for (const auto& [serial, entry] : devices_)
    if (serials.isEmpty() || serials.contains(serial)) found << entry.device;
  return found;
}

QList<SyncDeviceState> SyncDeviceTable::states_of(const QString& instance_id) const {
  const std::lock_guard guard(lock_);
  QList<SyncDeviceState> states;
  for (const auto& [serial, entry] : devices_)
    if (entry.followers.contains(instance_id)) states << entry.device->state();
  return states;
}

bool SyncDeviceTable::contains(const QString& serial) const {
  const std::lock_guard guard(lock_);
  return devices_.count(serial) > 0;
}

bool SyncDeviceTable::empty() const {
  const std::lock_guard guard(lock_);
  return devices_.empty();
}

bool SyncDeviceTable::set_push_status(const QString& serial, SyncStatus status) {
  const std::lock_guard guard(lock_);
  const auto it = devices_.find(serial);
  if (it == devices_.end()) return false;
  // exchange() yields the previous state, so repeating a status returns false.
  return it->second.device->sync_push_status.exchange(status) != status;
}

}  // namespace corvexa::dashboards
