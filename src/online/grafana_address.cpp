#include "online/grafana_address.h"

#include "conn/secured_connection_manager.h"

namespace corvexa::online {

QString grafana_address(const QJsonObject& record, conn::SecuredConnectionManager* cman) {
  const QString id = record.value("id").toVariant().toString();
  if (!cman || id.isEmpty()) return {};
  const std::optional<conn::SecuredConnection> connection = cman->get_connection(id);
  // A reset record keeps -1 as its port until the next tunnel is open.
  if (!connection || !connection->local_guest_api_port || *connection->local_guest_api_port <= 0)
    return {};
  return QStringLiteral("http://localhost:%1/grafana/").arg(*connection->local_guest_api_port);
}

}  // namespace corvexa::online
