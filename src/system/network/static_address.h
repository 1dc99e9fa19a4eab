#pragma once
// The four fields of the network tab for a static address and their check,
// which decides whether the settings may be stored into the network file.

#include <QString>
#include <QStringList>
#include <optional>

namespace corvexa::system {

struct StaticAddress {
  QString address;
  QString netmask;
  QString gateway;
  QString dns_nameserver;

  bool operator==(const StaticAddress&) const = default;
};

enum class StaticAddressField { address, netmask, gateway, dns_nameserver };

// What the check refused: the messages in the order the warnings dialog lists
// them, and the field the focus moves to (only when the address cannot reach
// the gateway, the one problem that is not the fault of a single field).
struct StaticAddressProblems {
  QStringList messages;
  std::optional<StaticAddressField> focus;

  bool ok() const { return messages.isEmpty(); }
};

// Runs every check, so the user sees all problems at once: each field's own
// check, address equal to gateway, a ".0" network address as address or
// gateway, and whether the address reaches the gateway under the netmask.
StaticAddressProblems check_static_address(const StaticAddress& fields);

}  // namespace corvexa::system
