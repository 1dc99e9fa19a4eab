#pragma once
// The device's network file (etc/ai/backend/network.ini, config::paths::
// network_fullname()) seen as interfaces: one section per interface the
// console may configure. A view over a document it does not own; event-loop
// thread only, as the document is.

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "system/network/interface_settings.h"
#include "system/network/static_address.h"

namespace corvexa::config {
class RawConfigParserNotifable;
}

namespace corvexa::system {

class NetworkFile {
public:
  explicit NetworkFile(config::RawConfigParserNotifable& document);

  // The interfaces the file configures, in the file's order.
  QStringList interfaces() const;
  // An interface without a section is not configurable by this console.
  bool is_configurable(const QString& interface_name) const;
  // Nothing for an interface without a section.
  std::optional<InterfaceSettings> interface_settings(const QString& interface_name) const;

  // Both writers change only an interface that has a section (false
  // otherwise) and then announce the section once with `origin`.
  // DHCP writes `static_ip` alone, so the static address stays in the file
  // for the next switch back.
  bool write_dhcp(const QString& interface_name, QObject* origin);
  bool write_static(const QString& interface_name, const StaticAddress& fields, QObject* origin);

  // "0" or "false" in any letter case mean DHCP; any other value is static.
  static bool is_static_ip_value(const QString& value);

private:
  std::optional<QString> value(const QString& interface_name, const QString& key) const;

  config::RawConfigParserNotifable& document_;
};

}  // namespace corvexa::system
