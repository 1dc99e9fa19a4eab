#pragma once
// The SSH client child process that carries one device's forwards: how its
// command line is built for a role, how it is started and supervised, and how
// its output is read when it ends inside the open window.
//
// Threads: a ChildProcess is a plain handle (pid plus two memory files that
// hold its output), not a QObject, so it belongs to no thread: the worker that
// opens a tunnel hands it to the connection record, and the maintenance pass,
// a disconnection or close_all may query or end it from any thread later.
// Every member is guarded by the object's own mutex. The output goes to
// memory files instead of pipes so a chatty client (-v) can never block on a
// full pipe while nobody reads.

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace corvexa::conn {

inline constexpr int REMOTE_SSH_PORT = 22;
inline constexpr int REMOTE_GUEST_API_PORT = 80;
inline constexpr int REMOTE_OPER_API_PORT = 3300;
inline constexpr int REMOTE_ADMIN_API_PORT = 3400;
inline constexpr int REMOTE_RTSP_PORT = 8554;
inline constexpr int REMOTE_MQTT_PORT = 1883;

inline constexpr const char* REMOTE_USER_GUEST = "aigst";
inline constexpr const char* REMOTE_USER_OPER = "aiusr";
inline constexpr const char* REMOTE_USER_ADMIN = "aiops";

inline constexpr const char* LINUX_SSH_PROGRAM = "/usr/bin/ssh";
inline constexpr const char* PLINK_QUESTION1 = "Store key in cache?";
inline constexpr const char* PLINK_QUESTION2 = "Update cached key?";

// "viewer" -> aigst, "operator" -> aiusr, "admin" -> aiops; none for any other text.
std::optional<QString> remote_user_for_role(const QString& user_role);

// The five local ends, in allocation order.
struct TunnelPorts {
  int guest_api = -1;
  int oper_api = -1;
  int admin_api = -1;
  int rtsp = -1;
  int mqtt = -1;
};

// "localhost:<local>:localhost:<remote>" for each forward the role gets: guest
// API, RTSP and MQTT for everyone, then the operator API for "operator" and
// "admin", then the administrator API for "admin".
QStringList tunnel_forwards(const QString& user_role, const TunnelPorts& ports);

struct SshTunnelParams {
  QString user_role;
  QString account;
  QString host;
  int ssh_port = REMOTE_SSH_PORT;
  std::optional<QString> key_file;  // none: the client finds its key itself
  bool trace = false;
  bool accept_new_host_key = false;
  QString known_hosts_file;  // empty: the client's own default
  TunnelPorts ports;
};

// The OpenSSH client's arguments, in the order the device side expects to
// see them in its process list and logs.
QStringList linux_tunnel_arguments(const SshTunnelParams& params);

// The plink arguments (Windows).
QStringList plink_tunnel_arguments(const SshTunnelParams& params);

// What the client's output says about the device's host key.
enum class HostKeyProblem { NONE, UNKNOWN, CHANGED };
HostKeyProblem openssh_host_key_problem(const QString& output);
HostKeyProblem plink_host_key_problem(const QString& output);

// One child process started with posix_spawn; stdin is /dev/null. Ends the
// process (SIGTERM, then SIGKILL) when destroyed.
class ChildProcess {
public:
  // Throws std::runtime_error naming the program when it cannot be started.
  static std::shared_ptr<ChildProcess> start(const QString& program, const QStringList& arguments);
  ~ChildProcess();

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // True when the process ended within the time.
  bool wait_for_exit(std::chrono::milliseconds timeout);
  // Exit code, or 128 + signal; none while running.
  std::optional<int> exit_code();
  QByteArray standard_output();
  QByteArray standard_error();
  // SIGTERM, then SIGKILL after the grace time; reaps the process. Returns
  // false when it could not be ended.
  bool terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

private:
  ChildProcess(pid_t pid, int out_fd, int err_fd);
  bool reap_locked(bool block);
  static QByteArray read_all(int fd);

  std::mutex lock_;
  const pid_t pid_;
  const int out_fd_;
  const int err_fd_;
  std::optional<int> exit_code_;
};

struct TunnelOpenTiming {
  std::chrono::milliseconds settle{2000};         // LINUX_CONNECT_TIMEOUT_SEC
  std::chrono::milliseconds response_wait{1000};  // CONNECTION_RESPONSE_WAIT_TIMEOUT
};

struct TunnelOutcome {
  std::shared_ptr<ChildProcess> process;  // set when the tunnel is open
  QString message;
  HostKeyProblem host_key = HostKeyProblem::NONE;
};

// Starts the client and watches it through the open window: a client still
// running at its end holds the tunnel; one that ended left its reasons in the
// message. Start failures are returned as a message too.
TunnelOutcome open_linux_tunnel(const QString& program, const SshTunnelParams& params,
                                const TunnelOpenTiming& timing);

}  // namespace corvexa::conn
