/*
 * Feeds the alerts store from the devices that dashboards follow, by pulls of stored alerts and by
 * live messages. A pull is requested when a dashboard adds devices, when a followed device
 * connects and when period_ fires; a live message becomes a job of its own. Slots and timers only
 * decide what to do, and the store's synchronising runs on pool_ through jobs_.
 * serial_of_connection_ remembers which device a connection led to, so that its loss can be
 * matched to a listener.
 */
#include "dashboards/sync/shared_data_sync.h"

#include "conn/secured_connection_manager.h"
#include "dashboards/dashboards_logging.h"
#include "dashboards/store/alerts_data_sync.h"

namespace corvexa::dashboards {

namespace {

// The key under which listeners_ knows a dashboard. Adding and removing must build it alike, and
// the type in front keeps equal instance ids of different types apart.
QString dashboard_name(SharedDataType type, const QString& instance_id) {
  return QString::number(static_cast<int>(type)) + "_" + instance_id;
}

AlertsDataSyncOptions store_options(const SharedDataSyncOptions& options) {
  AlertsDataSyncOptions store;
  store.folder = options.dashboards_folder + "/alerts";
  store.media_cache_folder = options.dashboards_folder + "/alerts_media_cache";
  store.cman = options.cman;
  store.api = options.api;
  return store;
}

}  // namespace

SharedDataSync::SharedDataSync(SharedDataSyncOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      listeners_(AlertsDataSync::mqtt_topics()),
      jobs_(pool_, JobStartRule{options_.retry_wait, options_.max_tries}) {
  // Zero or less leaves QThreadPool's own default, which follows the number of processor cores.
  if (options_.pool_threads > 0) pool_.setMaxThreadCount(options_.pool_threads);
  // As a child object the store is deleted by the QObject base, after the members of this class
  // are gone.
  alerts_ = new AlertsDataSync(store_options(options_), this);

  QObject::connect(&listeners_, &SyncListenerTable::message_received, this,
                   &SharedDataSync::on_listener_message);
  QObject::connect(&listeners_, &SyncListenerTable::listener_connected, this,
                   [this](const QString& serial) {
                     qCDebug(LOG_DASHBOARDS).noquote() << "Connected mqtt listener for " + serial;
                     set_push_status(serial, SyncStatus::OK);
                   });
  QObject::connect(
      &listeners_, &SyncListenerTable::listener_disconnected, this,
      [this](const QString& serial) { set_push_status(serial, SyncStatus::CONNECTION_PROBLEM); });
  QObject::connect(&listeners_, &SyncListenerTable::listener_failed, this,
                   [this](const QString& serial, const QString& reason) {
                     qCWarning(LOG_DASHBOARDS).noquote()
                         << "Mqtt listener for " + serial + " did not connect: " + reason;
                     set_push_status(serial, SyncStatus::CONNECTION_PROBLEM);
                   });
  cman_watch_ = options_.cman;
  // Without a manager no listener gets connected, since follow_connection_of() returns at once;
  // the timed pulls still run.
  if (options_.cman)
    QObject::connect(options_.cman, &conn::SecuredConnectionManager::connection_status_changed,
                     this, &SharedDataSync::on_connection_status_changed, Qt::QueuedConnection);

  period_.setInterval(options_.sync_period);
  QObject::connect(&period_, &QTimer::timeout, this, &SharedDataSync::on_period);
  period_.start();
}

// Jobs use the store and the device table: none may outlive them.
SharedDataSync::~SharedDataSync() {
  // close() comes first because it stops new jobs and retries; the wait then covers just the jobs
  // already handed to the pool, which hold a plain pointer to this object.
  close();
  pool_.waitForDone();
}

void SharedDataSync::add_sync_devices(SharedDataType type, const QString& instance_id,
                                      const QSet<QString>& serials) {
  if (closed_ || serials.isEmpty() || instance_id.isEmpty()) return;
  // Only alert dashboards are served; listeners only carry alert topics.
  if (type != SharedDataType::ALERTS) return;
  // The device table is filled before anything else, because request_sync() gives up while it is
  // empty and set_push_status() records a listener's state in it.
  devices_.add(instance_id, serials);
  const QString name = dashboard_name(type, instance_id);
  for (const QString& serial : serials) {
    // Has to precede follow_connection_of(), which ignores a serial that listeners_ does not
    // contain.
    listeners_.add(serial, name);
    follow_connection_of(serial);
  }
  request_sync();
}

void SharedDataSync::remove_sync_devices(SharedDataType type, const QString& instance_id) {
  if (type != SharedDataType::ALERTS) return;
  devices_.remove(instance_id);
  listeners_.remove(dashboard_name(type, instance_id));
}

QList<SyncDeviceState> SharedDataSync::get_sync_devices_status(SharedDataType type,
                                                               const QString& instance_id) const {
  if (type != SharedDataType::ALERTS) return {};
  return devices_.states_of(instance_id);
}

AlertsModel* SharedDataSync::get_model(SharedDataType type, const QString& view_id,
                                       QObject* parent) {
  if (type != SharedDataType::ALERTS) return nullptr;
  return alerts_->get_model(view_id, parent);
}

void SharedDataSync::sync_remote_alert_attachments(double created_timestamp,
                                                   const QString& serial) {
  if (closed_) return;
  // The arguments are captured by value: the job may wait for a free thread long after this call
  // has returned.
  jobs_.start("synchronize_remote_alert_attachments", [this, created_timestamp, serial] {
    alerts_->synchronize_remote_alert_attachments(created_timestamp, serial);
  });
}

void SharedDataSync::request_sync(const QSet<QString>& serials) {
  // period_ keeps firing when no dashboard is open; the test for an empty table keeps those ticks
  // from starting jobs.
  if (closed_ || devices_.empty()) return;
  jobs_.start("synchronize_remote_alerts", [this, serials] { pull(serials); });
}

// Pool thread. The devices are taken when the job runs, so a serial whose
// dashboards closed meanwhile is no longer pulled.
void SharedDataSync::pull(const QSet<QString>& serials) {
  // The shared pointers keep the device objects alive through the pull, even if their dashboard is
  // removed while it runs.
  const QList<SyncDevicePtr> devices = devices_.devices(serials);
  if (devices.isEmpty()) return;
  alerts_->synchronize_remote_alerts(devices);
  for (const SyncDevicePtr& device : devices) qCDebug(LOG_DASHBOARDS).noquote() << device->text();
  // Emitted on the pool thread, so a receiver living on the event-loop thread gets it queued under
  // Qt's automatic connection type.
  Q_EMIT sync_states_changed();
}

AlertsDataSync* SharedDataSync::alerts() const { return alerts_; }

void SharedDataSync::close() {
  if (closed_) return;
  // Raised before the steps below, so that a message or a status change arriving while they run is
  // turned away.
  closed_ = true;
  qCInfo(LOG_DASHBOARDS) << "Closing eventbus listeners";
  listeners_.close_all();
  qCInfo(LOG_DASHBOARDS) << "Closing shared data sync";
  // Destroyed with the main window, the connection manager may already be
  // gone (Qt then dropped the connection itself).
  if (cman_watch_) QObject::disconnect(cman_watch_.data(), nullptr, this, nullptr);
  period_.stop();
  // Only jobs still waiting for a thread are dropped here; one already running goes on, and the
  // destructor waits for it.
  jobs_.stop();
  alerts_->close();
}

void SharedDataSync::on_connection_status_changed(const QString& connection_id) {
  if (closed_ || !options_.cman) return;
  // The signal arrives queued, so the status is read afresh from the manager; it may have changed
  // since the signal was sent.
  const auto connection = options_.cman->get_connection(connection_id);
  if (!connection) return;
  if (connection->connection_status != conn::ConnectionStatus::CONNECTED) {
    // take() also forgets the id, so a second report of the same loss does nothing. If connections
    // A and B both lead to one device and A drops, the serial noted for A leads to
    // follow_connection_of(), which can settle on B.
    const QString serial = serial_of_connection_.take(connection_id);
    if (!serial.isEmpty()) follow_connection_of(serial);
    return;
  }
  const std::optional<QString> serial = connection->serial_number();
  if (!serial || serial->isEmpty()) return;
  serial_of_connection_.insert(connection_id, *serial);
  if (listeners_.contains(*serial)) follow_connection_of(*serial);
  if (devices_.contains(*serial)) {
    qCInfo(LOG_DASHBOARDS).noquote() << "Will request to sync device with sn " + *serial;
    // Only the device that just connected is pulled; the others wait for the next tick of period_.
    request_sync({*serial});
  }
}

// Another connection to the same device (another role) may still be up when
// one goes down; the listener then moves to that one's port.
void SharedDataSync::follow_connection_of(const QString& serial) {
  if (!options_.cman || !listeners_.contains(serial)) return;
  const auto best = options_.cman->get_connection_by_serial(serial);
  // A connected state alone is not enough: without a local MQTT port there is nothing for the
  // listener to connect to, and it is disconnected instead.
  if (best && best->connection_status == conn::ConnectionStatus::CONNECTED &&
      best->local_mqtt_port) {
    listeners_.connect_listener(serial, *best->local_mqtt_port);
    // This connection may have come up before this object was listening for status changes. Noting
    // its id here lets its later loss be traced to the serial.
    if (const auto id = options_.cman->get_id_for_connection(*best))
      serial_of_connection_.insert(*id, serial);
  } else {
    listeners_.disconnect_listener(serial);
  }
}

void SharedDataSync::on_listener_message(const QString& serial, const QString& topic,
                                         const QJsonObject& payload) {
  if (closed_) return;
  if (!AlertsDataSync::is_my_mqtt_topic(topic)) {
    qCWarning(LOG_DASHBOARDS).noquote()
        << "Message is not processed, because topic is uknown: " + topic;
    return;
  }
  // Messages are separate jobs, so with several pool threads two alerts of one device can be
  // handled at the same time or out of order.
  jobs_.start("synchronize_received_alert",
              [this, serial, payload] { alerts_->synchronize_received_alert(serial, payload); });
}

void SharedDataSync::set_push_status(const QString& serial, SyncStatus status) {
  if (devices_.set_push_status(serial, status)) Q_EMIT sync_states_changed();
}

// Besides the scheduled pull, a listener whose broker went away while its
// tunnel stayed up (the device's broker restarted) is brought back here.
void SharedDataSync::on_period() {
  for (const QString& serial : listeners_.serials())
    if (!listeners_.port_of(serial)) follow_connection_of(serial);
  request_sync();
}

}  // namespace corvexa::dashboards
