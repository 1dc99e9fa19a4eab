#pragma once
// What the interface and remote-access steps of the network overview say:
// an interface's settings as configured in the network file and as the
// device detected them.

#include <QJsonObject>
#include <QString>
#include <optional>

#include "system/network/interface_settings.h"
#include "system/network/step_status.h"

namespace corvexa::system {

// A step's texts before the network file and the device have answered; a
// new step starts with status "warning".
inline constexpr const char* CONFIGURED_NOT_LOADED = "Not loaded";
inline constexpr const char* DETECTED_NOT_DETECTED = "Network interface settings not detected";

// "DHCP settings", or the four "Address: ..." lines of a static address, with
// status "ok"; for an interface without a section (no settings) "Interface is
// not configurable by this tool" with status "error". Absent keys read
// "Not defined".
StepText configured_step_text(const std::optional<InterfaceSettings>& settings);

// From the `network_conf_get` answer (interface name -> {inet, netmask,
// gateway}): three "Address: ..." lines with status "ok", "Not defined" for a
// value the device left out; "warning" and the not-detected text for an
// interface the answer does not hold.
StepText detected_step_text(const QJsonObject& detected, const QString& interface_name);

// Tunnel and tap devices ("tun0", "TAP1") belong to the remote-access
// services and are shown apart from the network interfaces.
bool is_remote_access_interface(const QString& interface_name);

}  // namespace corvexa::system
