/*
 * Registers the Grafana window class with a factory that goes through the web library loader, and
 * hooks up the address lookup, which needs no browser engine; a missing address becomes an empty
 * QUrl.
 */
#include "online/web_window_classes.h"

#include <QUrl>

#include "online/grafana_address.h"
#include "online/web_library_loader.h"
#include "shell/window_openers.h"

namespace corvexa::online {

void register_web_window_classes() {
  shell::register_window_class(shell::GRAFANA_WINDOW_CLASS,
                               WebLibraryLoader::instance().factory(shell::GRAFANA_WINDOW_CLASS));
  shell::set_grafana_address_hook([](const shell::AppServices& services, const QJsonObject& item) {
    const QString address = grafana_address(item, services.cman);
    return address.isEmpty() ? QUrl() : QUrl(address);
  });
}

}  // namespace corvexa::online
