#pragma once
// The address checks of the network editor: an IPv4 address as the device's
// network file takes it, a netmask, and whether an address reaches a gateway.

#include <QString>

namespace corvexa::system {

// Four dot-separated numbers 0 to 255, none with a leading zero ("010" is
// refused, since some resolvers read it as octal).
bool is_ipv4_address(const QString& text);
// Four dot-separated numbers, each one of 0, 128, 192, 224, 240, 248, 252,
// 254, 255. Each number is checked on its own: "255.0.255.0" passes.
bool is_ipv4_netmask(const QString& text);
// The address and the gateway lie in one network under the netmask; false
// when any of the three is not an IPv4 address.
bool is_same_network(const QString& address, const QString& netmask, const QString& gateway);

}  // namespace corvexa::system
