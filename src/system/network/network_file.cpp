/*
 * Maps interface settings onto the options of the document section that bears the interface's
 * name. Reading and writing both start with the section check, so an unknown interface is neither
 * read nor created. The writers set their options first and announce last, so a listener that
 * reads on the announcement finds the whole change. The document is held by reference and has to
 * outlive this object.
 */
#include "system/network/network_file.h"

#include "config/raw_config_parser_notifable.h"

namespace corvexa::system {
namespace {

const QString STATIC_IP = QStringLiteral("static_ip");
const QString ADDRESS = QStringLiteral("address");
const QString NETMASK = QStringLiteral("netmask");
const QString GATEWAY = QStringLiteral("gateway");
const QString DNS_NAMESERVERS = QStringLiteral("dns-nameservers");

}  // namespace

NetworkFile::NetworkFile(config::RawConfigParserNotifable& document) : document_(document) {}

QStringList NetworkFile::interfaces() const { return document_.sections(); }

bool NetworkFile::is_configurable(const QString& interface_name) const {
  return document_.has_section(interface_name);
}

std::optional<InterfaceSettings> NetworkFile::interface_settings(
    const QString& interface_name) const {
  if (!is_configurable(interface_name)) return std::nullopt;
  InterfaceSettings settings;
  const auto static_ip = value(interface_name, STATIC_IP);
  // A section without the option counts as DHCP; the value is judged only when there is one.
  settings.static_ip = static_ip && is_static_ip_value(*static_ip);
  // Read whatever static_ip says, so the address kept through a DHCP spell is still returned. A
  // missing option stays nullopt.
  settings.address = value(interface_name, ADDRESS);
  settings.netmask = value(interface_name, NETMASK);
  settings.gateway = value(interface_name, GATEWAY);
  settings.dns_nameservers = value(interface_name, DNS_NAMESERVERS);
  return settings;
}

bool NetworkFile::write_dhcp(const QString& interface_name, QObject* origin) {
  if (!is_configurable(interface_name)) return false;
  document_.set(interface_name, STATIC_IP, "False");
  document_.notify_changed(interface_name, origin);
  return true;
}

bool NetworkFile::write_static(const QString& interface_name, const StaticAddress& fields,
                               QObject* origin) {
  if (!is_configurable(interface_name)) return false;
  // Stores the fields as given; check_static_address() has to be run before this call.
  document_.set(interface_name, STATIC_IP, "True");
  document_.set(interface_name, ADDRESS, fields.address);
  document_.set(interface_name, GATEWAY, fields.gateway);
  document_.set(interface_name, NETMASK, fields.netmask);
  document_.set(interface_name, DNS_NAMESERVERS, fields.dns_nameserver);
  document_.notify_changed(interface_name, origin);
  return true;
}

bool NetworkFile::is_static_ip_value(const QString& value) {
  // "False" folds to "false" and means DHCP, while "True", or a word such as "no", means static.
  const QString folded = value.toLower();
  return folded != QLatin1String("0") && folded != QLatin1String("false");
}

std::optional<QString> NetworkFile::value(const QString& interface_name, const QString& key) const {
  // Asks first, so that get() is called only for an option that exists.
  if (!document_.has_option(interface_name, key)) return std::nullopt;
  return document_.get(interface_name, key);
}

}  // namespace corvexa::system
