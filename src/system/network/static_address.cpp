#include "system/network/static_address.h"

#include "system/network/ipv4_address.h"

namespace corvexa::system {
namespace {

// Refused whatever the netmask: in the /24 networks the devices mostly sit
// in, a ".0" ending is the network's own address, which no host can have.
bool ends_with_zero(const QString& text) { return text.endsWith(QLatin1String(".0")); }

}  // namespace

StaticAddressProblems check_static_address(const StaticAddress& fields) {
  StaticAddressProblems problems;
  const auto refuse_when = [&](bool failed, const char* message) {
    if (failed) problems.messages << QString::fromLatin1(message);
  };
  refuse_when(!is_ipv4_address(fields.address), "Address is not valid");
  refuse_when(!is_ipv4_netmask(fields.netmask), "Netmask is not valid");
  refuse_when(!is_ipv4_address(fields.gateway), "Gateway is not valid");
  refuse_when(!is_ipv4_address(fields.dns_nameserver), "DNS Name Server is not valid");
  refuse_when(fields.address == fields.gateway, "Address is same as Gateway");
  refuse_when(ends_with_zero(fields.address), "Address can not ends with 0");
  refuse_when(ends_with_zero(fields.gateway), "Gateway can not ends with 0");
  if (!is_same_network(fields.address, fields.netmask, fields.gateway)) {
    problems.messages << QStringLiteral("Address will not reach given gateway with given netmask");
    problems.focus = StaticAddressField::address;
  }
  return problems;
}

}  // namespace corvexa::system
