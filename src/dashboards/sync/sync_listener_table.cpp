/*
 * Owns one event-bus listener per serial and follows its life from the first dashboard name added
 * to the last removed. add() only makes the listener; connect_listener() then starts it on a port,
 * which is remembered so that a repeated request does nothing. Listener signals clear that port
 * before they are passed on. Since their receivers may call back into the table, the non-recursive
 * lock is released before a listener is connected or disconnected.
 */
#include "dashboards/sync/sync_listener_table.h"

#include "conn/eventbus_listener.h"
#include "dashboards/dashboards_logging.h"

namespace corvexa::dashboards {

SyncListenerTable::SyncListenerTable(QStringList topics, QObject* parent)
    : QObject(parent), topics_(std::move(topics)) {}

SyncListenerTable::~SyncListenerTable() { close_all(); }

// Subscribed once, for the listener's whole life: the disconnected
// notification of our own disconnect() has to come through too, or a device
// whose tunnel closed would keep showing a live feed.
std::unique_ptr<conn::EventbusListener> SyncListenerTable::make_listener(const QString& serial) {
  auto listener = std::make_unique<conn::EventbusListener>(false, serial);
  auto* raw = listener.get();
  QObject::connect(raw, &conn::EventbusListener::msg_received, this,
                   &SyncListenerTable::message_received);
  QObject::connect(raw, &conn::EventbusListener::connected, this,
                   &SyncListenerTable::listener_connected);
  // The port is forgotten before the signal goes out. A receiver that reconnects at once to the
  // same port would otherwise be turned away by connect_listener(), which takes a remembered port
  // as still in use.
  QObject::connect(raw, &conn::EventbusListener::disconnected, this, [this](QString id) {
    forget_port(id);
    Q_EMIT listener_disconnected(id);
  });
  QObject::connect(raw, &conn::EventbusListener::connection_failed, this,
                   [this](QString id, QString reason) {
                     forget_port(id);
                     Q_EMIT listener_failed(id, reason);
                   });
  return listener;
}

bool SyncListenerTable::add(const QString& serial, const QString& dashboard_name) {
  const std::lock_guard guard(lock_);
  Entry& entry = listeners_[serial];
  entry.names.insert(dashboard_name);
  // The name is recorded either way; false tells the caller that another dashboard had already
  // caused the listener to be made.
  if (entry.listener) return false;
  entry.listener = make_listener(serial);
  return true;
}

QStringList SyncListenerTable::remove(const QString& dashboard_name) {
  std::list<std::unique_ptr<conn::EventbusListener>> unused;
  QStringList dropped;
  {
    const std::lock_guard guard(lock_);
    for (auto it = listeners_.begin(); it != listeners_.end();) {
      it->second.names.remove(dashboard_name);
      if (it->second.names.isEmpty()) {
        dropped << it->first;
        // Ownership moves out of the entry before erase(), which would otherwise destroy the
        // listener while it is still connected and the lock is held.
        unused.push_back(std::move(it->second.listener));
        it = listeners_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Ended outside the lock: disconnect() announces the end at once.
  for (auto& listener : unused) {
    listener->disconnect();
    qCDebug(LOG_DASHBOARDS).noquote() << "Disconnected mqtt listener for " + listener->my_id();
  }
  return dropped;
}

// The pointer stays owned by the table and is used after the lock is released, so it holds only
// until remove() or close_all() drops the entry.
conn::EventbusListener* SyncListenerTable::listener_of(const QString& serial) const {
  const std::lock_guard guard(lock_);
  const auto it = listeners_.find(serial);
  return it == listeners_.end() ? nullptr : it->second.listener.get();
}

void SyncListenerTable::forget_port(const QString& serial) {
  const std::lock_guard guard(lock_);
  const auto it = listeners_.find(serial);
  if (it != listeners_.end()) it->second.port.reset();
}

void SyncListenerTable::connect_listener(const QString& serial, int mqtt_port) {
  conn::EventbusListener* listener = listener_of(serial);
  if (!listener) return;
  const std::optional<int> current = port_of(serial);
  // An empty port never equals a number, so an unconnected listener goes on. One on 40001 asked
  // for 40001 returns here; asked for 40002 it is disconnected first, then connected and recorded
  // under 40002.
  if (current == mqtt_port) return;
  if (current) disconnect_listener(serial);
  const std::optional<bool> started = listener->connect(mqtt_port, topics_);
  // Only an explicit false counts as a failed start and leaves the port unset; an empty result
  // goes on and records the port like true.
  if (started == false) {
    qCWarning(LOG_DASHBOARDS).noquote() << "Could not start the mqtt listener for " + serial;
    return;
  }
  const std::lock_guard guard(lock_);
  // Looked up again because the lock was free during connect(), so an earlier iterator could be
  // stale.
  const auto it = listeners_.find(serial);
  if (it != listeners_.end()) it->second.port = mqtt_port;
}

void SyncListenerTable::disconnect_listener(const QString& serial) {
  conn::EventbusListener* listener = listener_of(serial);
  if (!listener) return;
  forget_port(serial);
  listener->disconnect();
  qCDebug(LOG_DASHBOARDS).noquote() << "Disconnected mqtt listener for " + serial;
}

void SyncListenerTable::close_all() {
  std::map<QString, Entry> all;
  {
    const std::lock_guard guard(lock_);
    // Emptying the table first means receivers of the disconnect signals find no entries, and the
    // loop walks a map that nobody else can change. The listeners are destroyed when the local map
    // goes out of scope.
    all.swap(listeners_);
  }
  for (auto& [serial, entry] : all) {
    entry.listener->disconnect();
    qCDebug(LOG_DASHBOARDS).noquote() << "Disconnected mqtt listener for " + serial;
  }
}

bool SyncListenerTable::contains(const QString& serial) const {
  const std::lock_guard guard(lock_);
  return listeners_.count(serial) > 0;
}

std::optional<int> SyncListenerTable::port_of(const QString& serial) const {
  const std::lock_guard guard(lock_);
  const auto it = listeners_.find(serial);
  return it == listeners_.end() ? std::nullopt : it->second.port;
}

bool SyncListenerTable::is_connected(const QString& serial) const {
  conn::EventbusListener* listener = listener_of(serial);
  return listener && listener->is_connected();
}

QStringList SyncListenerTable::serials() const {
  const std::lock_guard guard(lock_);
  QStringList serials;
  for (const auto& [serial, entry] : listeners_) serials << serial;
  return serials;
}

}  // namespace corvexa::dashboards
