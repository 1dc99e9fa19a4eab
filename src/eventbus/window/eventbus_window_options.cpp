/*
 * Turns a device id into a port source that asks the connection manager afresh on each call.
 */
#include "eventbus/window/eventbus_window_options.h"

#include "conn/secured_connection_manager.h"

namespace corvexa::eventbus {

conn::EventbusListener::MqttPortSource mqtt_port_from_connections(
    const shell::AppServices& services, const QString& device_id) {
  conn::SecuredConnectionManager* cman = services.cman;
  if (!cman) return {};
  // Holds the raw manager pointer, so the manager must outlive the returned source.
  return [cman, device_id]() -> std::optional<int> {
    const std::optional<conn::SecuredConnection> connection = cman->get_connection(device_id);
    if (!connection || connection->connection_status != conn::ConnectionStatus::CONNECTED)
      return std::nullopt;
    return connection->local_mqtt_port;
  };
}

}  // namespace corvexa::eventbus
