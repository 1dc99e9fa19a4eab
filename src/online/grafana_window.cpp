#include "online/grafana_window.h"

#include <QLoggingCategory>
#include <QWebEngineUrlRequestInterceptor>

#include "conn/secured_connection_manager.h"
#include "core/resource_names.h"
#include "devices/credential_store.h"
#include "online/grafana_request_interceptor.h"
#include "shell/shell_window.h"

namespace corvexa::online {

namespace {
Q_LOGGING_CATEGORY(lc_grafana, "app.online.grafana")
}

GrafanaWindow::GrafanaWindow(const QJsonObject& config, const QString& icon, QWidget* parent)
    : AbstractWebWindow(config, icon, parent) {
  set_tab_color(GRAFANA_COLOR);
  set_window_name(config.value("name").toVariant().toString() + " - grafana");
  build();
}

QString GrafanaWindow::get_url_str(const QJsonObject& record,
                                   conn::SecuredConnectionManager* cman) {
  if (!cman) {
    shell::ShellWindow* shell = shell::find_shell_window();
    cman = shell ? shell->services().cman : nullptr;
  }
  const QString id = record.value("id").toVariant().toString();
  if (!cman || id.isEmpty()) return {};
  const std::optional<conn::SecuredConnection> connection = cman->get_connection(id);
  // A reset record keeps -1 as its port until the next tunnel is open.
  if (!connection || !connection->local_guest_api_port || *connection->local_guest_api_port <= 0)
    return {};
  return QStringLiteral("http://localhost:%1/grafana/").arg(*connection->local_guest_api_port);
}

std::optional<QString> GrafanaWindow::get_url() {
  const QString url = get_url_str(config());
  if (url.isEmpty()) return std::nullopt;
  return url;
}

std::unique_ptr<QWebEngineUrlRequestInterceptor> GrafanaWindow::get_request_interceptor() {
  const QString url = get_url_str(config());
  if (url.isEmpty()) return nullptr;
  const QString key = devices::grafana_api_key_for(config());
  if (key.isEmpty()) {
    qCInfo(lc_grafana).noquote() << "No Grafana API key for" << config().value("name").toString();
    return nullptr;
  }
  return std::make_unique<GrafanaRequestInterceptor>(QUrl(url), key);
}

}  // namespace corvexa::online
