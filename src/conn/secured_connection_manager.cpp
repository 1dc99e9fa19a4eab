/*
 * Opens, watches and ends the ssh tunnels of the registered devices, keeping one record per device
 * id in a map guarded by mlock_. Public calls and a timer queue jobs on a thread pool; a job
 * claims a record by changing its status under the lock, does the slow work without it, then locks
 * again to store the result. A maintenance pass checks connected tunnels, queues the disconnection
 * of broken ones and starts at most one automatic attempt. defered_start() has to run before
 * automatic maintenance happens, and once close_all() or the destructor sets closing_, new
 * attempts are refused.
 */
#include "conn/secured_connection_manager.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRunnable>
#include <QThread>
#include <thread>

#include "core/device_record.h"
#include "core/settings.h"
#include "core/worker_signals.h"

namespace corvexa::conn {

namespace {

Q_LOGGING_CATEGORY(lc_cman, "app.conn.secured")

// Attempts, disconnections and one pass at a time, plus headroom so a pass
// blocked in health checks never holds up a user's disconnect.
constexpr int POOL_THREADS = 16;

bool has_status(const SecuredConnection& connection, ConnectionStatus status) {
  return connection.connection_status == status;
}

// What the device tree shows for a tunnel that ended by itself.
QString tunnel_end_reason(const std::shared_ptr<ChildProcess>& process) {
  // Joins the exit code with the telling line of the client's error output, if there is one: code
  // 255 without such a line gives "ssh tunnel ended (exit code 255)". A process that reports no
  // exit code shows as -1.
  if (!process) return QStringLiteral("ssh tunnel ended");
  const QString said = meaningful_failure_line(QString::fromLocal8Bit(process->standard_error()));
  const QString ended =
      QStringLiteral("ssh tunnel ended (exit code %1)").arg(process->exit_code().value_or(-1));
  return said.isEmpty() ? ended : ended + ": " + said;
}

}  // namespace

// Steps 5 to 7 of an attempt: what the tunnel is to be opened with.
struct SecuredConnectionManager::Prepared {
  // Needed beside the parameters only so that open_and_check() can enter the tunnel in the ledger
  // under its device.
  QString device_id;
  SshTunnelParams params;
};

// The outcome of open_and_check(). When ok is false the tunnel has already been dealt with and
// message holds the reason; when ok is true the caller owns the running process, and device_info
// may still be none.
struct SecuredConnectionManager::TunnelCheck {
  std::shared_ptr<ChildProcess> process;  // set on success only
  bool ok = false;
  QString message;
  std::optional<QJsonObject> device_info;
};

// ------------------------------------------------------------------ planning

std::optional<QDateTime> next_automatic_attempt(const SecuredConnection& connection,
                                                bool auto_reconnect, const QDateTime& now,
                                                const SecuredConnectionTiming& timing) {
  // Works out the time from the failure count. Below CONNECTION_MAX_RETRY failures the attempt is
  // due at once; from there on the gaps in timing.retry_gaps are used in turn. The result may lie
  // in the past, which simply means due.
  if (!auto_reconnect) return std::nullopt;
  if (!has_status(connection, ConnectionStatus::DISCONNECTED) &&
      !has_status(connection, ConnectionStatus::ERROR))
    return std::nullopt;
  // Counting from the last failure keeps the due time fixed from pass to pass. Without a recorded
  // failure it is now, so the device is due immediately.
  const QDateTime since = connection.last_failure_at.value_or(now);
  const int beyond = connection.err_retry_count - CONNECTION_MAX_RETRY;
  if (beyond < 0 || timing.retry_gaps.empty()) return since;
  // The last gap repeats once the list is used up: with three gaps and five failures beyond the
  // limit, min(5, 2) picks index 2. The empty list was handled above, so size() - 1 cannot wrap
  // around.
  const std::size_t step = std::min<std::size_t>(beyond, timing.retry_gaps.size() - 1);
  return since.addMSecs(timing.retry_gaps[step].count());
}

MaintenancePlan plan_maintenance(const QList<QJsonObject>& devices,
                                 std::map<QString, SecuredConnection>& connections,
                                 const QDateTime& now, const SecuredConnectionTiming& timing) {
  // Sorts the devices into work for the caller without doing any of it, because it runs under the
  // caller's map lock. It does write to the records: the next attempt time of each device looked
  // at, and the attempt time of the chosen candidate.
  MaintenancePlan plan;
  for (const QJsonObject& device : devices) {
    const auto found = connections.find(device.value("id").toString());
    if (found != connections.end() && has_status(found->second, ConnectionStatus::CONNECTING)) {
      // One running attempt postpones the whole pass, health checks included. This is settled
      // before the second loop, so that no record is changed by a pass that is then given up.
      plan.attempt_in_progress = true;
      return plan;
    }
  }
  const auto api_check_period_ms = timing.api_check_period.count();
  int best_retry = 0;
  for (const QJsonObject& device : devices) {
    const QString id = device.value("id").toString();
    const auto found = connections.find(id);
    if (found == connections.end()) continue;
    SecuredConnection& connection = found->second;
    // Recomputed on each pass from the current registry entry, so switching auto_reconnect on or
    // off takes effect without a new connection attempt. For a connected device this clears the
    // value.
    connection.next_attempt_at =
        next_automatic_attempt(connection, auto_reconnect(device), now, timing);
    switch (connection.connection_status) {
      case ConnectionStatus::CONNECTED:
        // A dead process is tested first, since asking the API through a tunnel that is gone would
        // only cost a timeout.
        if (!connection.ssh_proc || !connection.ssh_proc->running()) {
          // A check is due when none was made since connecting or when the last one is older than
          // the period; an age of exactly the period is not yet enough.
          plan.dead_tunnels << id;
        } else if (!connection.last_api_check ||
                   connection.last_api_check->msecsTo(now) > api_check_period_ms) {
          const TunnelPorts ports = connection.ports();
          plan.api_checks.append({id, SecuredConnectionManager::get_preffered_api_check_port(
                                          ports.guest_api, ports.oper_api, ports.admin_api,
                                          connection.user_role.value_or(QString()))});
        }
        break;
      case ConnectionStatus::DISCONNECTED:
      case ConnectionStatus::ERROR:
        if (!connection.next_attempt_at || *connection.next_attempt_at > now) break;
        // The device with the fewest failures wins, so one that keeps failing does not hold back
        // the others. The strict comparison lets the earlier device win a tie: counts of 3, 1 and
        // 1 choose the second device.
        if (!plan.candidate || connection.err_retry_count < best_retry) {
          best_retry = connection.err_retry_count;
          plan.candidate = id;
        }
        break;
      default: break;
    }
  }
  // Stamped when chosen, still under the caller's lock, and not when the queued job gets to run.
  if (plan.candidate) connections[*plan.candidate].last_connection_attempt = now;
  return plan;
}

// ------------------------------------------------------------------ manager

SecuredConnectionManager::SecuredConnectionManager(SecuredConnectionOptions options,
                                                   QObject* parent)
    : QObject(parent), options_(std::move(options)), ledger_(options_.tunnel_ledger_file) {
  // Jobs block on ssh and HTTP, so the limit is a fixed number of threads instead of one derived
  // from the processor count. The timer is only configured here and does not run before
  // defered_start().
  pool_.setMaxThreadCount(POOL_THREADS);
  maintenance_timer_.setInterval(options_.timing.maintenance_period);
  connect(&maintenance_timer_, &QTimer::timeout, this, [this] {
    if (closing_) return;
    // The timer fires in the manager's own thread; handing the pass to the pool keeps that
    // thread's event loop free while health checks wait.
    start_job("maintain connections", [this] { _maintain_connections(); });
  });
}

SecuredConnectionManager::~SecuredConnectionManager() {
  closing_ = true;
  maintenance_timer_.stop();
  // Queued jobs hold a plain this pointer, so they must all have finished before members go away.
  // Afterwards no job can add another tunnel to the map being emptied below.
  pool_.waitForDone();
  std::vector<std::shared_ptr<ChildProcess>> processes;
  {
    // Handles are moved out under the lock and the processes ended after it is released, so that
    // waiting for a process to end never happens with the map locked.
    std::lock_guard guard(mlock_);
    for (auto& [id, connection] : connections_)
      if (connection.ssh_proc) processes.push_back(std::move(connection.ssh_proc));
  }
  {
    std::lock_guard guard(terminals_lock_);
    for (auto& terminal : terminals_) processes.push_back(std::move(terminal));
    terminals_.clear();
  }
  for (const auto& process : processes) end_tunnel(process);
}

void SecuredConnectionManager::defered_start() {
  // Before the first block claim: a killed console's tunnels still listen on
  // ports of the blocks this one is about to claim.
  ledger_.end_leftovers();
  // Called for its effect: the allocator is created here, after the leftovers are gone, and not at
  // some later moment by the first attempt.
  port_manager();
  reload_agent();
  maintenance_timer_.start();
}

DynamicTcpPortManager& SecuredConnectionManager::port_manager() {
  // Several pool jobs may ask for the allocator at once; the lock makes sure that only one is
  // built. The returned reference stays good because the allocator is not replaced afterwards.
  std::lock_guard guard(port_manager_lock_);
  if (!port_manager_) port_manager_ = std::make_unique<DynamicTcpPortManager>(options_.port_blocks);
  return *port_manager_;
}

QString SecuredConnectionManager::known_hosts_file() const {
  return options_.known_hosts_file.isEmpty() ? get_settings_path("known_hosts")
                                             : options_.known_hosts_file;
}

void SecuredConnectionManager::start_job(const QString& name, std::function<void()> job) {
  // A job's failure has nobody to report to but the log; it is written the
  // way a status pane would show it.
  pool_.start([name, job = std::move(job)] {
    // An exception must not leave a function run by QThreadPool, as Qt does not carry it to anyone
    // and the program would end. The catch-all also covers types not derived from std::exception.
    try {
      job();
    } catch (...) {
      const JobError error = JobError::from_current_exception(name);
      qCCritical(lc_cman).noquote() << QStringLiteral("%1 - %2 - %3 - %4 - %5")
                                           .arg(QDateTime::currentDateTime().toString(Qt::ISODate),
                                                error.name, error.type, error.value, error.trace);
    }
  });
}

QJsonArray SecuredConnectionManager::registry_records() const {
  return options_.registry ? options_.registry() : get_database();
}

std::optional<QJsonObject> SecuredConnectionManager::find_device(const QString& id) const {
  // An empty id is refused up front, otherwise it would match a registry entry that has no id,
  // whose missing value also reads as an empty string.
  if (id.isEmpty()) return std::nullopt;
  for (const QJsonValue& value : registry_records()) {
    const QJsonObject record = value.toObject();
    if (record.value("type").toString() == DEVICE && record.value("id").toString() == id)
      return record;
  }
  return std::nullopt;
}

// True means only that a job was queued. The outcome shows in the record and through
// connection_status_changed, and _connect() may still turn the attempt down. The registry entry is
// copied into the job, so later edits do not affect this attempt.
bool SecuredConnectionManager::connect_async(const QString& id) {
  const std::optional<QJsonObject> record = find_device(id);
  if (!record || closing_) return false;
  start_job("connect secured", [this, record] { _connect(record); });
  return true;
}

// Not refused while closing, unlike connect_async(), since ending a tunnel is wanted then as well.
// A device already removed from the registry is not found here; diconnect_id() works from the map
// alone.
bool SecuredConnectionManager::diconnect_async(const QString& id) {
  const std::optional<QJsonObject> record = find_device(id);
  if (!record) return false;
  start_job("disconnect secured", [this, record] { _diconnect(record, true); });
  return true;
}

// Returns a copy, so changing it has no effect on the manager's record. With
// alloc_object_if_not_exist set, an unknown id gets a fresh disconnected record, which is how a
// maintenance pass introduces new devices.
std::optional<SecuredConnection> SecuredConnectionManager::get_connection(
    const QString& id, bool alloc_object_if_not_exist) {
  if (id.isEmpty()) return std::nullopt;
  SecuredConnection created;
  {
    std::lock_guard guard(mlock_);
    const auto found = connections_.find(id);
    if (found != connections_.end()) return found->second;
    if (!alloc_object_if_not_exist) return std::nullopt;
    created.device_id = id;
    connections_.emplace(id, created);
  }
  // Emitted after the lock is released, so a receiver that is called directly does not run with
  // the map locked. It happens only for a record just created.
  Q_EMIT connection_status_changed(id);
  return created;
}

std::optional<SecuredConnection> choose_connection_by_serial(
    const std::vector<SecuredConnection>& connections, const QString& serial) {
  // One device may be registered several times with different roles, so the most capable
  // connection is preferred: an admin one at once, else the first operator one, else the first
  // match. Given viewer, operator and viewer, the operator record is returned.
  const QString wanted = serial.trimmed();
  const SecuredConnection* first = nullptr;
  const SecuredConnection* oper = nullptr;
  for (const SecuredConnection& connection : connections) {
    if (!has_status(connection, ConnectionStatus::CONNECTED)) continue;
    // A record without a serial number never matches, even when the wanted text is empty, because
    // an empty optional differs from every string.
    if (connection.serial_number() != wanted) continue;
    if (connection.is_admin()) return connection;
    if (connection.is_oper() && !oper) oper = &connection;
    if (!first) first = &connection;
  }
  if (oper) return *oper;
  if (first) return *first;
  return std::nullopt;
}

std::optional<SecuredConnection> SecuredConnectionManager::get_connection_by_serial(
    const QString& serial) {
  std::vector<SecuredConnection> connections;
  {
    // Copies are taken so that the choice, which reads JSON from each record, runs outside the
    // lock.
    std::lock_guard guard(mlock_);
    for (const auto& [id, connection] : connections_) connections.push_back(connection);
  }
  return choose_connection_by_serial(connections, serial);
}

std::optional<QString> SecuredConnectionManager::get_id_for_connection(
    const SecuredConnection& record) {
  std::lock_guard guard(mlock_);
  // Copies of a record have only their device_id in common with the stored one, so the answer
  // depends on that id and not on the rest of the contents.
  if (connections_.count(record.device_id)) return record.device_id;
  return std::nullopt;
}

QMap<QString, ConnectionStatus> SecuredConnectionManager::get_all_connection_statuses() {
  QMap<QString, ConnectionStatus> statuses;
  std::lock_guard guard(mlock_);
  for (const auto& [id, connection] : connections_)
    statuses.insert(id, connection.connection_status);
  return statuses;
}

// Picks the port whose API matches the role. Every other role text, the empty one included, falls
// back to the guest port.
int SecuredConnectionManager::get_preffered_api_check_port(int local_guest_api_port,
                                                           int local_oper_api_port,
                                                           int local_admin_api_port,
                                                           const QString& user_role) {
  if (user_role == "operator") return local_oper_api_port;
  if (user_role == "admin") return local_admin_api_port;
  return local_guest_api_port;
}

// An empty result means healthy. Otherwise it is the reason as text, either the transfer error or
// the HTTP status such as "503"; a success status other than 200 counts as a failure too.
QString SecuredConnectionManager::_check_api_connection(int port, const http::Timeouts& timeouts) {
  const http::Response response =
      http::get(QStringLiteral("http://localhost:%1/api").arg(port), timeouts);
  if (!response.transferred()) {
    qCWarning(lc_cman).noquote() << "Api check on port" << port << "failed:" << response.error;
    return response.error;
  }
  if (response.status != 200) return QString::number(response.status);
  return {};
}

// Asks through the guest port whatever the role is. None covers a failed transfer, a status other
// than 200 and a body without an _items object; a body that is not JSON parses to an empty
// document and ends the same way.
std::optional<QJsonObject> SecuredConnectionManager::_check_device_info(
    int guest_port, const http::Timeouts& timeouts) {
  const http::Response response =
      http::get(QStringLiteral("http://localhost:%1/api/system/info/").arg(guest_port), timeouts);
  if (!response.transferred()) {
    qCWarning(lc_cman).noquote() << "Device info on port" << guest_port
                                 << "failed:" << response.error;
    return std::nullopt;
  }
  if (response.status != 200) return std::nullopt;
  const QJsonValue items = QJsonDocument::fromJson(response.body).object().value("_items");
  if (!items.isObject()) return std::nullopt;
  return items.toObject();
}

void SecuredConnectionManager::recycle(const TunnelPorts& ports) {
  // All five values are handed over without sorting out those never allocated, which an attempt
  // that failed halfway leaves at their default.
  DynamicTcpPortManager& allocator = port_manager();
  for (const int port : {ports.guest_api, ports.oper_api, ports.admin_api, ports.rtsp, ports.mqtt})
    allocator.recycle_port(port);
}

bool SecuredConnectionManager::end_tunnel(const std::shared_ptr<ChildProcess>& process) {
  // No process counts as ended, so callers can pass on whatever handle they have.
  if (!process) return true;
  const bool ended = process->terminate();
  // The entry goes only once the process is known to have ended. One that could not be terminated
  // stays in the ledger, where end_leftovers() can find it at a later start.
  if (ended) ledger_.remove(process->pid());
  return ended;
}

// The record must be in ERROR already, so the next automatic attempt can be
// worked out.
void SecuredConnectionManager::note_failure(SecuredConnection& connection, const QString& message,
                                            bool auto_reconnect) const {
  const QDateTime failed_at = now();
  // The count and the failure time must be updated before next_automatic_attempt() reads them, or
  // the wait would be that of the previous failure. The full message goes to err_msg, while
  // last_error gets just its meaningful line.
  connection.err_retry_count += 1;
  connection.err_msg << message;
  connection.last_error = meaningful_failure_line(message);
  connection.last_failure_at = failed_at;
  connection.next_attempt_at =
      next_automatic_attempt(connection, auto_reconnect, failed_at, options_.timing);
}

// Checks the record, works out the tunnel and allocates its ports. A failure
// leaves the record in ERROR with the reason and one more failure counted.
std::optional<SecuredConnectionManager::Prepared> SecuredConnectionManager::prepare_attempt(
    const QJsonObject& record, const Mutate& mutate, const std::function<void()>& notify) {
  // Changes the record only through mutate and reports only through notify, so the same steps
  // serve both callers: _connect() locks the shared map for each change, and test_connect() works
  // on a local record and reports nothing.
  const QString config_ip = record.value("ip").toString();
  const bool automatic = auto_reconnect(record);
  const auto fail = [&](const QString& message) {
    qCWarning(lc_cman).noquote() << message;
    mutate([&](SecuredConnection& c) {
      // Set before note_failure(), because no next attempt is worked out for a record that is
      // still CONNECTING.
      c.connection_status = ConnectionStatus::ERROR;
      note_failure(c, message, automatic);
    });
    notify();
  };
  // An absent key and a blank value are told apart in the message. The first problem found ends
  // the attempt, before a port has been taken.
  for (const char* key : {"ip", "user_role"}) {
    if (!record.contains(key)) {
      fail(QStringLiteral("Required parameter %1 not in config %2").arg(key, config_ip));
      return std::nullopt;
    }
    if (record.value(key).toString().trimmed().isEmpty()) {
      fail(QStringLiteral("Required parameter %1 empty in config %2").arg(key, config_ip));
      return std::nullopt;
    }
  }
  const QString role = record.value("user_role").toString();
  const std::optional<QString> account = remote_user_for_role(role);
  if (!account) {
    fail(QStringLiteral("Unknown user_role '%1' in config %2: expected viewer, operator or admin")
             .arg(role, config_ip));
    return std::nullopt;
  }

  Prepared prepared;
  prepared.device_id = record.value("id").toString();
  SshTunnelParams& params = prepared.params;
  params.user_role = role;
  params.account = *account;
  const SshAddress address = ssh_address(record);
  params.host = address.host;
  params.ssh_port = address.port;
  // Without a key file the client has to get its key elsewhere, such as from the agent. A blank
  // key entry is treated like a missing one.
  if (!record.value("pageant").toBool(false)) {
    const QString key = record.value("key").toString();
    if (!key.trimmed().isEmpty()) params.key_file = key;
  }
  params.trace = record.value("trace").toBool(false);
  params.known_hosts_file = known_hosts_file();
  // Stores the host part that ssh_address() worked out, not the text of the configuration entry.
  mutate([&](SecuredConnection& c) { c.ip = params.host; });

  // Pairs each progress line with the TunnelPorts member to fill, so that one loop can allocate
  // the five ports in a fixed order.
  struct Slot {
    const char* line;
    int TunnelPorts::*port;
  };
  static constexpr Slot slots[] = {
      {"Allocating free guest_api_port", &TunnelPorts::guest_api},
      {"Allocating free open_api_port", &TunnelPorts::oper_api},
      {"Allocating free admin_api_port", &TunnelPorts::admin_api},
      {"Allocating free rtsp_port", &TunnelPorts::rtsp},
      {"Allocating free mqtt_port", &TunnelPorts::mqtt},
  };
  for (const Slot& slot : slots) {
    // Written before the allocation, so a status pane shows the step being worked on and, after a
    // failure, the one that went wrong.
    mutate([&](SecuredConnection& c) { c.err_msg << slot.line; });
    notify();
    try {
      params.ports.*slot.port = port_manager().get_free_port();
    } catch (const std::exception& error) {
      const QString text = QString::fromLocal8Bit(error.what());
      qCCritical(lc_cman).noquote() << "Port allocation failed:" << text;
      // Gives back what the earlier rounds took: if the fourth allocation throws, three ports are
      // returned here. The caller gets none and therefore must not recycle anything itself.
      recycle(params.ports);
      mutate([&](SecuredConnection& c) {
        c.connection_status = ConnectionStatus::ERROR;
        note_failure(c, text, automatic);
      });
      notify();
      return std::nullopt;
    }
  }
  return prepared;
}

// Steps 8 and 9: the tunnel, its health check and the device information.
SecuredConnectionManager::TunnelCheck SecuredConnectionManager::open_and_check(
    const Prepared& prepared, bool accept_new_host_key) {
  TunnelCheck check;
  // Declared outside the try block so that the handler can end a tunnel that had opened before
  // something threw.
  std::shared_ptr<ChildProcess> process;
  try {
    // A copy, because prepared is shared with the caller and stays unchanged; accepting a new host
    // key is a choice for this one opening.
    SshTunnelParams params = prepared.params;
    params.accept_new_host_key = accept_new_host_key;
#ifdef Q_OS_WIN
    const QString& program = options_.plink_program;
    TunnelOutcome outcome = open_plink_tunnel(program, params, options_.timing.plink_open);
#else
    const QString& program = options_.ssh_program;
    TunnelOutcome outcome = open_linux_tunnel(program, params, options_.timing.tunnel_open);
#endif
    check.message = outcome.message;
    process = std::move(outcome.process);
    // Without a process the tunnel never came up, and the message taken over above already says
    // why.
    if (!process) return check;
    // Entered before the health check, so that a tunnel stays on record even if the program is
    // killed while the check is waiting.
    ledger_.add(process->pid(), program, tunnel_forwards(params.user_role, params.ports),
                prepared.device_id);
    const TunnelPorts& ports = params.ports;
    const QString reason =
        _check_api_connection(get_preffered_api_check_port(ports.guest_api, ports.oper_api,
                                                           ports.admin_api, params.user_role),
                              options_.timing.api_timeouts);
    if (!reason.isEmpty()) {
      end_tunnel(process);
      // Appended to what the tunnel client reported, so the final message holds both.
      check.message += QStringLiteral("Check api connection failed\n") + reason;
      return check;
    }
    // A device that does not give its information is still connected; the field just stays none.
    check.device_info = _check_device_info(ports.guest_api, options_.timing.api_timeouts);
    check.ok = true;
    check.process = std::move(process);
  } catch (const std::exception& error) {
    // The handle is null when the opening itself threw, which end_tunnel() accepts. The message is
    // replaced here, not extended.
    end_tunnel(process);
    check.ok = false;
    check.process.reset();
    check.message = QString::fromLocal8Bit(error.what());
  }
  return check;
}

// Runs one attempt in a pool thread in three parts: claim the record under the lock, allocate and
// open without holding it throughout, then store the result under the lock. Once the record is
// claimed, each return leaves it CONNECTED, ERROR or DISCONNECTED, never CONNECTING, which would
// block later passes.
AttemptResult SecuredConnectionManager::_connect(const std::optional<QJsonObject>& record) {
  if (!record) {
    qCWarning(lc_cman) << "Config is None";
    return AttemptResult::NO_RECORD;
  }
  const QString id = record->value("id").toString();
  // A job queued before close_all may only start now.
  if (closing_) {
    qCDebug(lc_cman).noquote() << "Closing: no connection attempt for" << id;
    return AttemptResult::CLOSING;
  }
  {
    std::lock_guard guard(mlock_);
    auto found = connections_.find(id);
    if (found == connections_.end()) {
      found = connections_.emplace(id, SecuredConnection{}).first;
      found->second.device_id = id;
    }
    SecuredConnection& connection = found->second;
    // The test and the change to CONNECTING happen under one lock, so of two jobs for the same
    // device only one goes on. DISCONNECTED and ERROR are the states that let an attempt through.
    switch (connection.connection_status) {
      case ConnectionStatus::CONNECTED:
        qCDebug(lc_cman).noquote() << QStringLiteral("Connection %1 is already connected").arg(id);
        return AttemptResult::ALREADY_CONNECTED;
      case ConnectionStatus::CONNECTING:
      case ConnectionStatus::DISCONNECTING:
        qCWarning(lc_cman) << "Connection operation is in progress, try again later";
        return AttemptResult::IN_PROGRESS;
      default: break;
    }
    connection.connection_status = ConnectionStatus::CONNECTING;
    connection.connection_name = record->value("name").toString();
    connection.next_attempt_at.reset();
  }
  const auto notify = [this, &id] { Q_EMIT connection_status_changed(id); };
  // Locks for a single change at a time, which leaves the map usable by others while ports are
  // allocated. The notifications are sent between these changes, outside the lock.
  const Mutate mutate = [this, &id](const std::function<void(SecuredConnection&)>& change) {
    std::lock_guard guard(mlock_);
    change(connections_[id]);
  };
  notify();

  const std::optional<Prepared> prepared = prepare_attempt(*record, mutate, notify);
  if (!prepared) return AttemptResult::FAILED;
  notify();

  // Automatic and ordinary attempts never accept an unknown host key; only test_connect() can ask
  // for that.
  const TunnelCheck check = open_and_check(*prepared, false);
  if (check.ok) {
    bool stored = false;
    {
      std::lock_guard guard(mlock_);
      // Read under mlock_ because close_all() sets closing_ before it searches the map under the
      // same lock. Either this block sees the flag and stores nothing, or the record is already
      // CONNECTED when that search runs.
      if (!closing_) {
        SecuredConnection& c = connections_[id];
        c.set_ports(prepared->params.ports);
        c.connection_status = ConnectionStatus::CONNECTED;
        // Keeps the registry entry this connection was made with; diconnect_id() later reads its
        // auto_reconnect setting from here.
        c.connection_params = *record;
        c.user_role = prepared->params.user_role;
        c.err_retry_count = 0;
        c.err_msg.clear();
        c.device_info = check.device_info;
        c.ssh_proc = check.process;
        // Without a check time the next maintenance pass that gets to plan its work checks this
        // connection straight away.
        c.last_api_check.reset();
        c.last_error.reset();
        c.last_failure_at.reset();
        c.next_attempt_at.reset();
        stored = true;
      }
    }
    if (stored) {
      notify();
      qCDebug(lc_cman).noquote() << "Connected" << id;
      return AttemptResult::CONNECTED;
    }
    // close_all began while the tunnel opened and may already be past its
    // search for connected records.
    qCDebug(lc_cman).noquote() << "Closing: the tunnel of" << id << "just opened is ended";
    // The tunnel goes first and its ports after it, so that the next attempt to be given one of
    // them does not find it still in use.
    end_tunnel(check.process);
    recycle(prepared->params.ports);
    mutate([](SecuredConnection& c) { c.reset_values(ConnectionStatus::DISCONNECTED); });
    notify();
    return AttemptResult::CLOSING;
  }
  // Only the ports are left to return, as open_and_check() has already ended a tunnel that failed
  // its check.
  recycle(prepared->params.ports);
  mutate([&](SecuredConnection& c) {
    // Comes before note_failure() for two reasons: it empties err_msg, so the progress lines go
    // and the failure message stays, and it sets the ERROR status the next attempt time depends
    // on. The retry count survives the reset, so failures add up.
    c.reset_values(ConnectionStatus::ERROR);
    note_failure(c, check.message, auto_reconnect(*record));
  });
  notify();
  qCDebug(lc_cman).noquote() << "Not connected" << id;
  return AttemptResult::FAILED;
}

void SecuredConnectionManager::_diconnect(const std::optional<QJsonObject>& record,
                                          bool emit_status) {
  if (!record) {
    qCWarning(lc_cman) << "Config is None";
    return;
  }
  diconnect_id(record->value("id").toString(), emit_status);
}

// Ends a connected tunnel and returns the record to DISCONNECTED. A record in another state is
// left alone, so a repeated call, or one during an attempt, does nothing.
void SecuredConnectionManager::diconnect_id(const QString& id, bool emit_status) {
  std::shared_ptr<ChildProcess> process;
  TunnelPorts ports;
  bool automatic = false;
  {
    std::lock_guard guard(mlock_);
    const auto found = connections_.find(id);
    if (found == connections_.end()) {
      qCWarning(lc_cman).noquote() << QStringLiteral("Connection %1 not found").arg(id);
      return;
    }
    SecuredConnection& connection = found->second;
    if (!has_status(connection, ConnectionStatus::CONNECTED)) {
      qCDebug(lc_cman).noquote() << QStringLiteral("Connection %1 is not connected").arg(id);
      return;
    }
    // Claims the record: a second call now finds it not CONNECTED and leaves, and _connect()
    // answers IN_PROGRESS until the tunnel is gone.
    connection.connection_status = ConnectionStatus::DISCONNECTING;
    // The handle, the ports and the reconnect setting are taken out now, since ending the process
    // happens without the lock and reset_values() clears the last two afterwards.
    process = std::move(connection.ssh_proc);
    connection.ssh_proc.reset();
    ports = connection.ports();
    automatic = connection.connection_params && auto_reconnect(*connection.connection_params);
  }
  if (emit_status) Q_EMIT connection_status_changed(id);

  if (process) {
    qCDebug(lc_cman) << "Closing ssh tunnel";
    if (end_tunnel(process))
      qCDebug(lc_cman) << "Closed ssh tunnel";
    else
      qCCritical(lc_cman) << "Failed to terminate ssh tunnel, pid" << process->pid();
  }
  // Ports go back only after the attempt to end the process, and before the record becomes
  // DISCONNECTED and can be connected again.
  recycle(ports);
  {
    std::lock_guard guard(mlock_);
    SecuredConnection& connection = connections_[id];
    connection.reset_values(ConnectionStatus::DISCONNECTED);
    // Needs the DISCONNECTED status set just above. A successful connect cleared the failure time
    // and the count, so with auto_reconnect a count of 0 below CONNECTION_MAX_RETRY gives now: the
    // device may come back at the next pass.
    connection.next_attempt_at =
        next_automatic_attempt(connection, automatic, now(), options_.timing);
  }
  if (emit_status) Q_EMIT connection_status_changed(id);
  qCDebug(lc_cman).noquote() << "Disconnected" << id;
}

void SecuredConnectionManager::_maintain_connections() {
  if (closing_) {
    qCDebug(lc_cman) << "Closing";
    return;
  }
  // A pass can outlast the timer period when devices answer slowly. A tick that finds no permit is
  // dropped rather than queued, so passes do not pile up.
  if (!maintain_semaphore_.tryAcquire()) return;
  // The deleter returns the permit on every way out of the function, early returns and exceptions
  // included.
  const std::unique_ptr<QSemaphore, void (*)(QSemaphore*)> release(
      &maintain_semaphore_, [](QSemaphore* semaphore) { semaphore->release(); });

  QList<QJsonObject> devices;
  try {
    for (const QJsonValue& value : registry_records()) {
      const QJsonObject record = value.toObject();
      if (record.value("type").toString() == DEVICE) devices << record;
    }
  } catch (const std::exception& error) {
    qCWarning(lc_cman).noquote() << "Failed to get connections database:" << error.what();
    return;
  }
  if (devices.isEmpty()) {
    qCDebug(lc_cman) << "Failed to get connections database";
    return;
  }
  // Makes sure each device has a record before planning, which skips ids it cannot find. The lock
  // must not be held here, as get_connection() takes it itself.
  for (const QJsonObject& device : devices) get_connection(device.value("id").toString(), true);

  MaintenancePlan plan;
  {
    std::lock_guard guard(mlock_);
    plan = plan_maintenance(devices, connections_, now(), options_.timing);
  }
  if (plan.attempt_in_progress) return;

  for (const QString& id : plan.dead_tunnels) {
    qCWarning(lc_cman).noquote() << "Ssh proc terminated on the background for" << id;
    std::shared_ptr<ChildProcess> ended;
    {
      std::lock_guard guard(mlock_);
      // The handle is copied so that the process output can be read without holding the lock. The
      // record may have been disconnected since the plan was made; the handle is then null and the
      // reason a general one.
      ended = connections_[id].ssh_proc;
    }
    const QString reason = tunnel_end_reason(ended);
    {
      std::lock_guard guard(mlock_);
      // Written before the disconnection is queued, because that job takes the handle away.
      // reset_values() keeps last_error, so the reason remains visible afterwards.
      connections_[id].last_error = reason;
    }
    diconnect_async(id);
  }
  for (const auto& [id, port] : plan.api_checks) {
    // Each check may wait for its full timeouts, so closing is looked at between them instead of
    // only at the start of the pass.
    if (closing_) return;
    const QString reason = _check_api_connection(port, options_.timing.api_timeouts);
    {
      std::lock_guard guard(mlock_);
      SecuredConnection& connection = connections_[id];
      // The time is read after the check, so the period runs from its end and a slow answer does
      // not shorten the pause until the next one.
      connection.last_api_check = now();
      if (!reason.isEmpty())
        connection.last_error = QStringLiteral("Api check failed: %1").arg(reason);
    }
    if (!reason.isEmpty()) {
      qCWarning(lc_cman).noquote()
          << QStringLiteral("Api check failed for %1 with status %2").arg(id, reason);
      // A tunnel whose API does not answer is given up even though its process still runs. If
      // auto_reconnect is set, a later pass opens a new one.
      diconnect_async(id);
    }
  }
  if (plan.candidate) {
    // Looking the device up reads the registry again, which may throw. The failure is logged here
    // with the device's id, where the job's own handler would only name the pass.
    try {
      if (!connect_async(*plan.candidate))
        qCWarning(lc_cman).noquote() << "Automatic connect of" << *plan.candidate << "not started";
    } catch (const std::exception& error) {
      qCCritical(lc_cman).noquote()
          << "Automatic connect of" << *plan.candidate << "failed:" << error.what();
    }
  }
}

// Tries a configuration without touching the shared map or emitting signals: the record being
// filled is local and is returned as the report. None means there was no configuration; a failed
// test returns a record in ERROR with its messages.
std::optional<SecuredConnection> SecuredConnectionManager::test_connect(
    const std::optional<QJsonObject>& record, bool accept_new_host_key) {
  if (!record) {
    qCWarning(lc_cman) << "Config is None";
    return std::nullopt;
  }
  SecuredConnection result;
  result.connection_status = ConnectionStatus::CONNECTING;
  result.connection_name = record->value("name").toString();
  const Mutate mutate = [&result](const std::function<void(SecuredConnection&)>& change) {
    change(result);
  };
  const std::optional<Prepared> prepared = prepare_attempt(*record, mutate, [] {});
  if (!prepared) return result;

  TunnelCheck check = open_and_check(*prepared, accept_new_host_key);
  recycle(prepared->params.ports);
  result.err_msg << "Ports are recycled";
  if (check.ok) {
    result.connection_status = ConnectionStatus::CONNECTED;
    result.connection_params = *record;
    result.user_role = prepared->params.user_role;
    result.err_retry_count = 0;
    result.device_info = check.device_info;
  } else {
    result.connection_status = ConnectionStatus::ERROR;
    note_failure(result, check.message, auto_reconnect(*record));
  }
  end_tunnel(check.process);
  return result;
}

void SecuredConnectionManager::open_admin_terminal(const QJsonObject& record) {
#ifdef Q_OS_WIN
  Q_UNUSED(record);
#else
  const SshAddress address = ssh_address(record);
  // What follows "--" is the command for the terminal to run. Host keys are set to ask because a
  // person is there to answer, and the known hosts file is the same one that is given to the
  // tunnels.
  const QStringList arguments{"--title",
                              record.value("name").toString(),
                              "--",
                              LINUX_SSH_PROGRAM,
                              "-i",
                              record.value("key").toString(),
                              "-o",
                              "StrictHostKeyChecking=ask",
                              "-o",
                              "UserKnownHostsFile=" + known_hosts_file(),
                              "-o",
                              "ConnectTimeout=2",
                              "-o",
                              "TCPKeepAlive=yes",
                              "-p",
                              QString::number(address.port),
                              QStringLiteral("%1@%2").arg(REMOTE_USER_ADMIN, address.host)};
  try {
    auto terminal = ChildProcess::start("/usr/bin/gnome-terminal", arguments);
    // Locked only after the start, so launching the program does not hold up others who need the
    // list. The stored handle lets close_all() and the destructor end the terminal.
    std::lock_guard guard(terminals_lock_);
    terminals_.push_back(std::move(terminal));
  } catch (const std::exception& error) {
    qCCritical(lc_cman).noquote() << "Cannot open the administrator terminal:" << error.what();
  }
#endif
}

QStringList pageant_key_arguments(const QJsonArray& registry) {
  QStringList keys;
  for (const QJsonValue& value : registry) {
    const QJsonObject record = value.toObject();
    if (record.value("type").toString() != "device") continue;
    const QString key = record.value("key").toString();
    // Only devices that use the agent and name a key contribute. The order of the registry is kept
    // and repeats are not removed: two devices with the same key file list it twice.
    if (record.value("pageant").toBool(false) && !key.trimmed().isEmpty()) keys << key;
  }
  return keys;
}

// The key agent exists on Windows only; OpenSSH reads key files itself.
void SecuredConnectionManager::reload_agent() {
#ifdef Q_OS_WIN
  std::lock_guard guard(agent_lock_);
  // Keys are passed as start arguments, so a changed registry reaches the agent only through a new
  // process. The old one is ended first, and the lock keeps two reloads from overlapping.
  if (agent_process_) agent_process_->terminate();
  agent_process_.reset();
  try {
    agent_process_ =
        ChildProcess::start(options_.pageant_program, pageant_key_arguments(registry_records()));
  } catch (const std::exception& error) {
    qCDebug(lc_cman).noquote() << error.what();
  }
  // Also reached after a failed start, when the handle is null. An agent that has already exited
  // by now is treated the same way and its handle dropped.
  if (agent_process_ && agent_process_->running()) {
    qCDebug(lc_cman) << "SSH interactive agent started";
  } else {
    qCCritical(lc_cman) << "Failed to start SSH interactive agent";
    agent_process_.reset();
  }
#endif
}

// Shuts down in a fixed order: refuse new attempts, close terminals, end the connected tunnels,
// then wait for work still under way. It blocks the calling thread meanwhile.
void SecuredConnectionManager::close_all(bool emit_statuses) {
  // Must come before the first search of the map, since _connect() relies on this order when it
  // decides whether a tunnel that just opened may be stored.
  closing_ = true;
  maintenance_timer_.stop();
  {
    std::vector<std::shared_ptr<ChildProcess>> terminals;
    {
      std::lock_guard guard(terminals_lock_);
      terminals.swap(terminals_);
    }
    for (const auto& terminal : terminals)
      if (!terminal->terminate()) qCCritical(lc_cman) << "Failed to close a terminal";
  }

  // Collects ids first and releases the lock on return, because diconnect_id() locks the map
  // itself. Records that merely still have parameters are included on request, but diconnect_id()
  // passes over those that are not CONNECTED.
  const auto to_disconnect = [this](bool with_params) {
    QStringList ids;
    std::lock_guard guard(mlock_);
    for (const auto& [id, connection] : connections_)
      if (has_status(connection, ConnectionStatus::CONNECTED) ||
          (with_params && connection.connection_params))
        ids << id;
    return ids;
  };
  for (const QString& id : to_disconnect(true)) diconnect_id(id, emit_statuses);

  // The wait is bounded: with 10 steps of 500 ms it sleeps for at most 5 seconds and then returns
  // even if a job is still busy.
  for (int step = 0; step < options_.timing.close_wait_steps; ++step) {
    bool busy = false;
    {
      std::lock_guard guard(mlock_);
      for (const auto& [id, connection] : connections_)
        if (has_status(connection, ConnectionStatus::CONNECTING) ||
            has_status(connection, ConnectionStatus::DISCONNECTING))
          busy = true;
    }
    // Searched after the busy test, not before. A record that left CONNECTING in between is then
    // found here as CONNECTED, where the opposite order could miss it in both.
    const QStringList reconnected = to_disconnect(false);
    for (const QString& id : reconnected) diconnect_id(id, emit_statuses);
    // Ending a connection in this round is reason enough for another look, so the loop stops only
    // after a round that found nothing to do.
    if (!busy && reconnected.isEmpty()) {
      qCDebug(lc_cman) << "Seems - all done";
      break;
    }
    qCDebug(lc_cman) << "Waiting 0.5s";
    std::this_thread::sleep_for(options_.timing.close_wait_step);
  }
}

}  // namespace corvexa::conn
