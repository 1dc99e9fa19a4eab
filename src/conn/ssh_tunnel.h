#pragma once
// The SSH client child process that carries one device's forwards: how its
// command line is built for a role, how it is started and watched through the
// open window (OpenSSH on Linux and macOS, PuTTY's plink on Windows), and how
// its output is read when it ends inside that window. Runs on a worker thread.

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include "conn/child_process.h"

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

// The one line of a failed attempt's text that tells the user what went
// wrong: the client's reason among its banners and -v chatter (a changed or
// unknown host key, a refused login, an unreachable or refusing host, a busy
// local port), or a failed health check with its reason; else the last
// meaningful line. Empty for an empty text.
QString meaningful_failure_line(const QString& message);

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

struct PlinkOpenTiming {
  std::chrono::milliseconds settle{200};          // before the answer is written
  std::chrono::milliseconds response_wait{1000};  // for the client to end
  std::chrono::milliseconds relaunch_delay{200};  // after a host-key answer was prepared
  int max_launches = 10;
};

// plink cannot be told to trust a new host key on its command line: it asks.
// Each launch gets the prepared answer on its input (none at first); a client
// that ended on the unknown-key question is launched again with "y" when new
// keys may be accepted. A client still running after the wait holds the tunnel.
TunnelOutcome open_plink_tunnel(const QString& program, const SshTunnelParams& params,
                                const PlinkOpenTiming& timing);

}  // namespace corvexa::conn
