#include "online/web_window_classes.h"

#include <QUrl>

#include "online/grafana_window.h"
#include "shell/window_openers.h"

namespace corvexa::online {

void register_web_window_classes() {
  shell::register_window_class(shell::GRAFANA_WINDOW_CLASS,
                               [](const shell::AppServices&, const QJsonObject& config,
                                  const QString& icon) { return new GrafanaWindow(config, icon); });
  shell::set_grafana_address_hook([](const QJsonObject& item) {
    const QString address = GrafanaWindow::get_url_str(item);
    return address.isEmpty() ? QUrl() : QUrl(address);
  });
}

}  // namespace corvexa::online
