/*
 * Turns an interface's stored settings into plain editor fields; of the name servers "a;b" only
 * "a" is kept, and text without a semicolon stays whole.
 */
#include "system/network/interface_settings.h"

namespace corvexa::system {

StaticAddress InterfaceSettings::editor_fields() const {
  return {address.value_or(QString()), netmask.value_or(QString()), gateway.value_or(QString()),
          first_name_server(dns_nameservers.value_or(QString()))};
}

QString first_name_server(const QString& dns_nameservers) {
  return dns_nameservers.section(QLatin1Char(';'), 0, 0);
}

}  // namespace corvexa::system
