#pragma once
// Icon base names of device and pipeline items, shared by every device tree.

#include <QString>
#include <optional>

#include "conn/connection_status.h"

namespace corvexa::devices {

// The device item's icon for its connection status (none: no connection record).
QString device_status_icon(std::optional<conn::ConnectionStatus> status);

// "running" gives the green variant, "unknown" the red one, anything else the plain icon.
QString pipeline_status_icon(const QString& status);

}  // namespace corvexa::devices
