/*
 * Adapts the connection manager to the lookup that getCon calls: each call asks the manager
 * afresh, a device without a connection gives nullopt, and a port the record does not hold becomes
 * 0.
 */
#include "api/connection_lookup.h"

#include "conn/secured_connection_manager.h"

namespace corvexa::api {

ConnectionLookup lookup_in(conn::SecuredConnectionManager& manager) {
  return [&manager](const QString& device_id) -> std::optional<ConnectionPorts> {
    const auto connection = manager.get_connection(device_id);
    if (!connection) return std::nullopt;
    return ConnectionPorts{conn::status_name(connection->connection_status),
                           connection->local_guest_api_port.value_or(0),
                           connection->local_oper_api_port.value_or(0),
                           connection->local_admin_api_port.value_or(0)};
  };
}

}  // namespace corvexa::api
