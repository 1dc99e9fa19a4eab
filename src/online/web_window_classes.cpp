#include "online/web_window_classes.h"

#include <QMessageBox>
#include <QUrl>
#include <stdexcept>

#include "online/grafana_address.h"
#include "online/web_library_loader.h"
#include "shell/main_area_window.h"
#include "shell/shell_window.h"
#include "shell/window_openers.h"

namespace corvexa::online {

namespace {

void tell_user(const QString& reason) {
  // Not modal: whatever else is open goes on meanwhile.
  auto* box = new QMessageBox(QMessageBox::Warning, "Web window",
                              "The web window cannot be opened: " + reason, QMessageBox::Ok,
                              shell::find_shell_window());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

// Throws, so the opener (or the layout restore) logs the reason and leaves
// the main area as it was.
shell::MainAreaWindow* create_web_window(const QString& window_class,
                                         const shell::AppServices& services,
                                         const QJsonObject& config, const QString& icon) {
  WebLibraryLoader& loader = WebLibraryLoader::instance();
  const WebLibraryApi* api = loader.api();
  if (!api) {
    tell_user(loader.error());
    throw std::runtime_error(loader.error().toStdString());
  }
  shell::MainAreaWindow* window = api->create_window(window_class, services, config, icon);
  if (!window)
    throw std::runtime_error(
        QStringLiteral("the web library makes no %1").arg(window_class).toStdString());
  return window;
}

}  // namespace

void register_web_window_classes() {
  const QString grafana = shell::GRAFANA_WINDOW_CLASS;
  shell::register_window_class(grafana, [grafana](const shell::AppServices& services,
                                                  const QJsonObject& config, const QString& icon) {
    return create_web_window(grafana, services, config, icon);
  });
  shell::set_grafana_address_hook([](const shell::AppServices& services, const QJsonObject& item) {
    const QString address = grafana_address(item, services.cman);
    return address.isEmpty() ? QUrl() : QUrl(address);
  });
}

}  // namespace corvexa::online
