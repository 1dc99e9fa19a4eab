#pragma once
// One device's connection record: the local ends of its tunnel, its state,
// the progress and failure lines of its last attempt and what the device said
// about itself once connected.
//
// Threads: a plain value. The manager keeps its records under its map lock
// and hands out copies; a copy never changes behind its reader's back. The
// tunnel handle (ssh_proc) is shared by the copies but is itself thread-safe.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "conn/connection_status.h"
#include "conn/ssh_tunnel.h"

namespace corvexa::conn {

struct SecuredConnection {
  QString device_id;  // the registry id this record belongs to (empty for a test record)

  std::optional<int> local_guest_api_port;
  std::optional<int> local_oper_api_port;
  std::optional<int> local_admin_api_port;
  std::optional<int> local_rtsp_port;
  std::optional<int> local_mqtt_port;
  int err_retry_count = 0;
  QStringList err_msg;
  ConnectionStatus connection_status = ConnectionStatus::DISCONNECTED;
  std::optional<QJsonObject> connection_params;
  std::shared_ptr<ChildProcess> ssh_proc;
  std::optional<QString> user_role;
  std::optional<QDateTime> last_connection_attempt;
  std::optional<QDateTime> last_api_check;
  std::optional<QString> ip;
  std::optional<QJsonObject> device_info;
  std::optional<QString> connection_name;

  // For the device tree's tooltip and the device dialog. The meaningful line
  // of the last failure ("aiops@10.213.1.2: Permission denied (publickey).",
  // a changed host key, a refused connection, a failed health check, how a
  // tunnel ended), not the client's whole output; none after a success.
  std::optional<QString> last_error;
  // When the last failed attempt ended; none after a success.
  std::optional<QDateTime> last_failure_at;
  // The earliest time of the next automatic attempt (a time not after now:
  // at the next maintenance pass that may start one); none while connected,
  // connecting or disconnecting and for a device without auto_reconnect.
  std::optional<QDateTime> next_attempt_at;

  // Ports to -1; parameters, role, ip, device info, name to none; messages
  // emptied. Retry count, tunnel, the two times and what the device tree
  // shows (last_error, last_failure_at, next_attempt_at) are kept.
  void reset_values(ConnectionStatus status);

  bool is_admin() const { return user_role && *user_role == "admin"; }
  bool is_oper() const { return user_role && *user_role == "operator"; }
  std::optional<QString> serial_number() const;

  // The five ports as allocated; unset ones as -1.
  TunnelPorts ports() const;
  void set_ports(const TunnelPorts& ports);

  // The multi-line text of status panes.
  QString dump_str() const;
};

}  // namespace corvexa::conn
