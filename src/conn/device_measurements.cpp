/*
 * Spreads the ids to ping over workers and passes their results on as tcp_ping. Connection changes
 * and discovery replies both end in setup_workers(), which updates the host of an id already held
 * or adds the id to the first worker with room, starting a new worker when there is none. Registry
 * changes only remove ids. After close_all() the closing flag makes the handlers return at once
 * and drops results that were still queued.
 */
#include "conn/device_measurements.h"

#include <QLoggingCategory>

#include "conn/device_discoverer.h"
#include "core/device_record.h"
#include "core/settings.h"
#include "core/still_worker.h"

namespace corvexa::conn {

namespace {
Q_LOGGING_CATEGORY(lc_latency, "app.conn.ping")
}  // namespace

DeviceMeasurements::DeviceMeasurements(Options options, const DeviceDiscoverer* discoverer,
                                       QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  if (!options_.registry) options_.registry = [] { return get_database(); };
  pool_.setObjectName(QStringLiteral("DeviceMeasurements"));
  if (discoverer != nullptr)
    QObject::connect(discoverer, &DeviceDiscoverer::device_discovered, this,
                     &DeviceMeasurements::on_device_discovered);
}

// pool_ is destroyed after workers_, and its destructor waits for the running loops, so an echo in
// flight holds it up until that echo returns.
DeviceMeasurements::~DeviceMeasurements() { close_all(); }

void DeviceMeasurements::close_all() {
  closing_ = true;
  for (const auto& worker : workers_) {
    qCInfo(lc_latency) << "Closing DevicesPingWorker";
    worker->stop();
  }
  workers_.clear();
}

void DeviceMeasurements::on_connection_status_changed(const QString& id) {
  if (closing_) return;
  setup_workers(id, options_.connection_ip ? options_.connection_ip(id) : QString());
}

void DeviceMeasurements::on_device_discovered(const QString& serial, const QJsonObject& reply) {
  if (closing_) return;
  const QJsonObject interfaces = reply.value("ips").toObject();
  // One id per interface: serial "A1" with an entry "eth0" is measured as "A1:eth0".
  for (auto it = interfaces.begin(); it != interfaces.end(); ++it)
    setup_workers(serial + ':' + it.key(), it.value().toObject().value("inet").toString());
}

// Removes ids but adds none; a newly registered device enters through the other handlers. A worker
// left without devices stays and is filled again by later additions.
void DeviceMeasurements::on_database_changed() {
  if (closing_) return;
  QSet<QString> registered;
  for (const QJsonValue& value : options_.registry()) {
    const QString id = value.toObject().value("id").toString();
    if (!id.isEmpty()) registered.insert(id);
  }
  // Discovered addresses go too: the next search brings them back.
  for (const auto& worker : workers_)
    for (const QString& id : worker->device_ids())
      if (!registered.contains(id)) worker->remove_device(id);
}

QList<QStringList> DeviceMeasurements::measured_ids() const {
  QList<QStringList> ids;
  for (const auto& worker : workers_) ids << worker->device_ids();
  return ids;
}

QString DeviceMeasurements::registry_host(const QString& id) const {
  for (const QJsonValue& value : options_.registry()) {
    const QJsonObject record = value.toObject();
    if (record.value("id").toString() == id) return ssh_address(record).host;
  }
  return {};
}

// A host given by the caller wins; an empty one is looked up in the registry. If that finds
// nothing either, a new id is still added with an empty host, and icmp_echo() fails for it until a
// later call brings an address.
void DeviceMeasurements::setup_workers(const QString& id, QString host) {
  for (const auto& worker : workers_) {
    const std::optional<QString> current = worker->host_of(id);
    if (!current) continue;
    if (host.isEmpty()) host = registry_host(id);
    if (host != *current) worker->set_host(id, host);
    return;
  }
  if (host.isEmpty()) host = registry_host(id);
  if (!worker_with_room().add_device(id, host))
    qCCritical(lc_latency).noquote() << "Something terribly wrong adding" << id << host;
}

DevicesPingWorker& DeviceMeasurements::worker_with_room() {
  for (const auto& worker : workers_)
    if (!worker->is_full()) return *worker;
  auto worker = std::make_unique<DevicesPingWorker>(options_.timings, options_.echo);
  StillWorker* job = worker->create_loop();
  job->signals()->on_result<PingResult>(this, [this](const PingResult& result) {
    if (closing_) return;
    // No answer, a failure and a zero time all read as "no latency".
    const bool measured = !result.id.isEmpty() && result.seconds > 0;
    Q_EMIT tcp_ping(result.id, measured ? result.seconds : -1);
  });
  QObject::connect(job->signals(), &WorkerSignals::error, this,
                   [](const JobError& error) { qCDebug(lc_latency).noquote() << error.value; });
  // Every loop keeps a pool thread for as long as it runs.
  const int needed = static_cast<int>(workers_.size()) + 1;
  // With 4 loops running, the fifth needs a limit of at least 5; under a lower one it would sit in
  // the queue, since the others do not give up their threads.
  if (pool_.maxThreadCount() < needed) pool_.setMaxThreadCount(needed);
  pool_.start(job);
  qCInfo(lc_latency).noquote() << "Started new DevicesPingWorker for"
                               << DevicesPingWorker::WORKER_CAPACITY << "devices";
  workers_.push_back(std::move(worker));
  return *workers_.back();
}

}  // namespace corvexa::conn
