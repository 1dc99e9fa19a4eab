#pragma once
// The Grafana dashboards a device serves behind its guest port, shown in the
// main area through the device's tunnel and signed in with the device's
// Grafana API key. Without a key nothing is asked of the device: the window
// says where the key is entered. Event-loop thread only.

#include "online/abstract_web_window.h"

namespace corvexa::conn {
class SecuredConnectionManager;
}

namespace corvexa::online {

inline constexpr const char* GRAFANA_NO_KEY_MESSAGE =
    "No Grafana key for this device: enter it in the device's connection settings";

class GrafanaWindow : public AbstractWebWindow {
  Q_OBJECT
public:
  GrafanaWindow(const shell::AppServices& services, const QJsonObject& config, const QString& icon,
                QWidget* parent = nullptr);

  // The device's Grafana address (see grafana_address()).
  static QString get_url_str(const QJsonObject& record,
                             conn::SecuredConnectionManager* cman = nullptr);

protected:
  std::optional<QString> get_url() override;
  std::unique_ptr<QWebEngineUrlRequestInterceptor> get_request_interceptor() override;
  QString get_empty_page_message() override;

private:
  // Both read once, before the view is built: the key comes from the
  // credential store, a blocking call.
  QString address_;
  QString api_key_;
};

}  // namespace corvexa::online
