#pragma once
// What the request frame needs to know of a device's secured connection: its
// state and the local ends of the three API forwards. A narrow view, so the
// frame does not depend on the connection manager's whole interface.

#include <QString>
#include <functional>
#include <optional>

namespace corvexa::api {

inline constexpr int GUEST_API_PORT = 80;
inline constexpr int OPER_API_PORT = 3300;
inline constexpr int ADMIN_API_PORT = 3400;

inline constexpr const char* STATUS_CONNECTED = "CONNECTED";

struct ConnectionPorts {
  QString status;  // the connection record's status ("CONNECTED", ...)
  int guest = 0;   // local_guest_api_port
  int oper = 0;    // local_oper_api_port
  int admin = 0;   // local_admin_api_port
};

// The connection manager's get_connection(id), reduced to the ports: none
// when the manager knows no connection for that device. Called on pool
// threads, so it must be thread-safe.
using ConnectionLookup = std::function<std::optional<ConnectionPorts>(const QString& device_id)>;

}  // namespace corvexa::api
