#pragma once
// One interface's section of the device's network file as read: DHCP or a
// static address, with each address key as the file has it (or absent).

#include <QString>
#include <optional>

#include "system/network/static_address.h"

namespace corvexa::system {

struct InterfaceSettings {
  bool static_ip = false;
  std::optional<QString> address;
  std::optional<QString> netmask;
  std::optional<QString> gateway;
  // As the file has it; the device accepts several servers separated by ";".
  std::optional<QString> dns_nameservers;

  // The editor's fields: absent keys empty, and only the first name server,
  // since the editor offers a single one.
  StaticAddress editor_fields() const;

  bool operator==(const InterfaceSettings&) const = default;
};

// The first of the ";"-separated name servers.
QString first_name_server(const QString& dns_nameservers);

}  // namespace corvexa::system
