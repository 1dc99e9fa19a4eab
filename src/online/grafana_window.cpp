/*
 * Supplies the browser window with a device's Grafana address, its key and the interceptor that
 * sends the key. The constructor settles both values, and the three overrides then decide by them:
 * address and key load the dashboards, an address alone shows the missing-key message, and no
 * address leaves the page blank.
 */
#include "online/grafana_window.h"

#include <QLoggingCategory>
#include <QWebEngineUrlRequestInterceptor>

#include "core/resource_names.h"
#include "devices/credential_store.h"
#include "online/grafana_address.h"
#include "online/grafana_request_interceptor.h"

namespace corvexa::online {

namespace {
Q_LOGGING_CATEGORY(lc_grafana, "app.online.grafana")
}

GrafanaWindow::GrafanaWindow(const shell::AppServices& services, const QJsonObject& config,
                             const QString& icon, QWidget* parent)
    : AbstractWebWindow(services, config, icon, parent),
      address_(grafana_address(config, services.cman)) {
  // Without an address the key could not be used, so the blocking credential lookup is skipped.
  if (!address_.isEmpty()) {
    api_key_ = devices::grafana_api_key_for(config);
    if (api_key_.isEmpty())
      qCInfo(lc_grafana).noquote() << "No Grafana API key for" << config.value("name").toString()
                                   << "- its Grafana is not asked";
  }
  set_tab_color(GRAFANA_COLOR);
  set_window_name(config.value("name").toVariant().toString() + " - grafana");
  // Has to come after the key lookup: building the view calls the overrides below, which read
  // address_ and api_key_.
  build();
}

QString GrafanaWindow::get_url_str(const QJsonObject& record,
                                   conn::SecuredConnectionManager* cman) {
  return grafana_address(record, cman);
}

// Without the key the device's Grafana only answers with its error object,
// so it is not asked at all.
std::optional<QString> GrafanaWindow::get_url() {
  if (address_.isEmpty() || api_key_.isEmpty()) return std::nullopt;
  return address_;
}

std::unique_ptr<QWebEngineUrlRequestInterceptor> GrafanaWindow::get_request_interceptor() {
  if (address_.isEmpty() || api_key_.isEmpty()) return nullptr;
  return std::make_unique<GrafanaRequestInterceptor>(QUrl(address_), api_key_);
}

QString GrafanaWindow::get_empty_page_message() {
  return !address_.isEmpty() && api_key_.isEmpty() ? QString(GRAFANA_NO_KEY_MESSAGE) : QString();
}

}  // namespace corvexa::online
