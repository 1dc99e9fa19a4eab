#pragma once
// Keeps one SSH tunnel per registered device: connection attempts and
// disconnections on its own worker pool, a maintenance pass every few seconds
// that notices dead tunnels and silent APIs and reconnects devices that should
// be connected, and a notification for every state change.
//
// Threads: the manager is a QObject of the event-loop thread (its maintenance
// timer lives there and hands each pass to the manager's own pool). Attempts,
// disconnections and passes run on the pool. Every connection record lives in
// the map guarded by mlock_, which is held only to read or write records,
// never across a child process start, an HTTP call, a port allocation or a
// sleep; readers on any thread get copies (get_connection and the other
// queries), so a copy is a consistent snapshot of the moment it was taken.
// Only one operation runs per record at a time: the CONNECTING and
// DISCONNECTING states are set under mlock_ and refuse a second one.
// connection_status_changed is emitted from pool threads (and from the caller
// of get_connection when it creates a record); receivers on the event-loop
// thread get it queued. maintain_semaphore_ is taken without waiting, so
// passes never overlap. closing_ is atomic; an attempt reads it when it
// starts and again under mlock_ when it would store its tunnel, and close_all
// sets it before it looks for connected records under mlock_, so a tunnel is
// either found by close_all or ended by its own attempt, never left open.
// The ssh children are started by ChildProcess's own long-lived spawner
// thread (so they end with the console, not with the pool thread that asked
// for them), and each open tunnel is listed in the tunnel ledger (its own
// lock) until it is ended.

#include <QJsonArray>
#include <QObject>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "conn/dynamic_tcp_port_manager.h"
#include "conn/secured_connection.h"
#include "conn/tunnel_ledger.h"
#include "core/utilities.h"
#include "http/http_request.h"

namespace corvexa::conn {

inline constexpr int CONNECTION_MAX_RETRY = 3;

// Every interval of the manager, so tests can run the same logic in seconds.
struct SecuredConnectionTiming {
  std::chrono::milliseconds maintenance_period{3000};  // CONNECTIONS_MAINTANCE_MS
  std::chrono::milliseconds api_check_period{12000};   // CONNECTIONS_API_CHECK_MS
  TunnelOpenTiming tunnel_open;                        // 2 s settle + 1 s wait
  PlinkOpenTiming plink_open;                          // Windows: 0.2 s + 1 s, 10 launches
  // After CONNECTION_MAX_RETRY failures in a row, each further automatic
  // attempt waits the next of these gaps after the last failure, the last
  // gap repeating, so a short outage costs seconds and a dead device is
  // still tried every two minutes.
  std::vector<std::chrono::milliseconds> retry_gaps{
      std::chrono::seconds(15), std::chrono::seconds(30), std::chrono::seconds(60),
      std::chrono::seconds(120)};
  http::Timeouts api_timeouts{std::chrono::seconds(8), std::chrono::seconds(8)};
  std::chrono::milliseconds close_wait_step{500};
  int close_wait_steps = 20;
};

struct SecuredConnectionOptions {
  SecuredConnectionTiming timing;
  QString ssh_program = LINUX_SSH_PROGRAM;
  // Windows: PuTTY's client and key agent in the application's conn/bin/win64.
  QString plink_program = application_path("conn/bin/win64/plink.exe");
  QString pageant_program = application_path("conn/bin/win64/pageant.exe");
  // Empty: known_hosts in the settings folder.
  QString known_hosts_file;
  // Empty: tunnels.json in the settings folder.
  QString tunnel_ledger_file;
  std::vector<TcpPortBlock> port_blocks{TCP_PORT_FREE_BLOCKS.begin(), TCP_PORT_FREE_BLOCKS.end()};
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
  // The device registry as it is now (any thread; may throw SettingsError).
  // Empty: the registry file read directly.
  std::function<QJsonArray()> registry;
};

// The key agent's arguments: the key path of every device record whose
// "pageant" is true and whose key is not blank, in registry order.
QStringList pageant_key_arguments(const QJsonArray& registry);

// How one call of the blocking connection attempt ended. CLOSING: close_all
// has begun, so no tunnel was opened or the one just opened was ended.
enum class AttemptResult { CONNECTED, FAILED, ALREADY_CONNECTED, IN_PROGRESS, NO_RECORD, CLOSING };

// When the maintenance may start the next automatic attempt for a device:
// none unless it is DISCONNECTED or ERROR with auto_reconnect; with fewer
// than CONNECTION_MAX_RETRY failures in a row at once (the last failure's
// time, or now); after that the failure's time plus the retry gap for the
// count.
std::optional<QDateTime> next_automatic_attempt(const SecuredConnection& connection,
                                                bool auto_reconnect, const QDateTime& now,
                                                const SecuredConnectionTiming& timing);

// What one maintenance pass is to do, decided from the registry's device
// records (in registry order) and the connection records, all of which exist.
// The candidate is the device with the fewest failures among those whose
// next automatic attempt is due, the earlier in the registry on ties.
// Deciding stores every record's next_attempt_at and stamps the candidate's
// attempt time.
struct MaintenancePlan {
  bool attempt_in_progress = false;
  QStringList dead_tunnels;
  QList<QPair<QString, int>> api_checks;  // device id, local port to check
  std::optional<QString> candidate;
};
MaintenancePlan plan_maintenance(const QList<QJsonObject>& devices,
                                 std::map<QString, SecuredConnection>& connections,
                                 const QDateTime& now, const SecuredConnectionTiming& timing);

// The connected record among `connections` whose device reports `serial`
// (trimmed): an administrator one, else an operator one, else the first.
std::optional<SecuredConnection> choose_connection_by_serial(
    const std::vector<SecuredConnection>& connections, const QString& serial);

class SecuredConnectionManager : public QObject {
  Q_OBJECT

public:
  explicit SecuredConnectionManager(SecuredConnectionOptions options = {},
                                    QObject* parent = nullptr);
  // Waits for running jobs and ends every tunnel still open.
  ~SecuredConnectionManager() override;

  // Ends the tunnels a killed console of the same settings folder left
  // running, then the port allocator, worker pool and maintenance timer.
  // Event-loop thread, once.
  void defered_start();

  // False when the registry has no such device, or while closing.
  bool connect_async(const QString& id);
  bool diconnect_async(const QString& id);

  std::optional<SecuredConnection> get_connection(const QString& id,
                                                  bool alloc_object_if_not_exist = false);
  // Among connected records of that serial: admin, else operator, else any.
  std::optional<SecuredConnection> get_connection_by_serial(const QString& serial);
  std::optional<QString> get_id_for_connection(const SecuredConnection& record);
  QMap<QString, ConnectionStatus> get_all_connection_statuses();

  // A full attempt with this record on the caller's thread, leaving nothing
  // open and nothing registered; the returned record tells how it went.
  std::optional<SecuredConnection> test_connect(const std::optional<QJsonObject>& record,
                                                bool accept_new_host_key = false);

  void open_admin_terminal(const QJsonObject& record);
  // Windows key agent; nothing to do elsewhere.
  void reload_agent();

  // Ends every tunnel, blocking the caller until attempts and disconnections
  // in flight are over (at most close_wait_steps * close_wait_step).
  void close_all(bool emit_statuses = false);
  bool is_closing() const { return closing_; }

  static int get_preffered_api_check_port(int local_guest_api_port, int local_oper_api_port,
                                          int local_admin_api_port, const QString& user_role);

  // The blocking halves; any thread but the event loop's.
  AttemptResult _connect(const std::optional<QJsonObject>& record);
  void _diconnect(const std::optional<QJsonObject>& record, bool emit_status);
  void _maintain_connections();
  // Empty text: healthy; otherwise the reason.
  static QString _check_api_connection(int port, const http::Timeouts& timeouts);
  static std::optional<QJsonObject> _check_device_info(int guest_port,
                                                       const http::Timeouts& timeouts);

  const SecuredConnectionOptions& options() const { return options_; }

Q_SIGNALS:
  void connection_status_changed(const QString& id);

private:
  using Mutate = std::function<void(const std::function<void(SecuredConnection&)>&)>;
  struct Prepared;
  struct TunnelCheck;

  std::optional<Prepared> prepare_attempt(const QJsonObject& record, const Mutate& mutate,
                                          const std::function<void()>& notify);
  TunnelCheck open_and_check(const Prepared& prepared, bool accept_new_host_key);
  void recycle(const TunnelPorts& ports);
  // Ends the tunnel and takes it off the ledger; false when it would not end.
  bool end_tunnel(const std::shared_ptr<ChildProcess>& process);
  void note_failure(SecuredConnection& connection, const QString& message,
                    bool auto_reconnect) const;
  void diconnect_id(const QString& id, bool emit_status);
  void start_job(const QString& name, std::function<void()> job);
  std::optional<QJsonObject> find_device(const QString& id) const;
  QJsonArray registry_records() const;
  DynamicTcpPortManager& port_manager();
  QString known_hosts_file() const;
  QDateTime now() const { return options_.clock(); }

  const SecuredConnectionOptions options_;
  mutable std::mutex mlock_;
  std::map<QString, SecuredConnection> connections_;

  TunnelLedger ledger_;

  std::mutex port_manager_lock_;
  std::unique_ptr<DynamicTcpPortManager> port_manager_;

  QSemaphore maintain_semaphore_{1};
  std::atomic<bool> closing_{false};
  std::mutex terminals_lock_;
  std::vector<std::shared_ptr<ChildProcess>> terminals_;
  std::mutex agent_lock_;
  std::shared_ptr<ChildProcess> agent_process_;  // Windows key agent, or none
  QTimer maintenance_timer_;
  QThreadPool pool_;  // last: destroyed first, so no job outlives the members it uses
};

}  // namespace corvexa::conn
