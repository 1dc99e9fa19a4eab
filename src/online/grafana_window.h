#pragma once
// The Grafana dashboards a device serves behind its guest port, shown in the
// main area through the device's tunnel and signed in with the device's
// Grafana API key. Event-loop thread only.

#include "online/abstract_web_window.h"

namespace corvexa::conn {
class SecuredConnectionManager;
}

namespace corvexa::online {

class GrafanaWindow : public AbstractWebWindow {
  Q_OBJECT
public:
  GrafanaWindow(const QJsonObject& config, const QString& icon, QWidget* parent = nullptr);

  // "http://localhost:<local guest port>/grafana/" of the item's device; ""
  // without a connection record (or before its tunnel has a guest port).
  // Without a manager, the main window's is asked.
  static QString get_url_str(const QJsonObject& record,
                             conn::SecuredConnectionManager* cman = nullptr);

protected:
  std::optional<QString> get_url() override;
  std::unique_ptr<QWebEngineUrlRequestInterceptor> get_request_interceptor() override;
};

}  // namespace corvexa::online
