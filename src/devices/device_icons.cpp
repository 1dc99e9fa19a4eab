/*
 * Maps a device's connection status, or a pipeline's status text, to an icon name. Both mappings
 * end in the plain icon, so a missing or unexpected status still gives an item its icon.
 */
#include "devices/device_icons.h"

#include "core/resource_names.h"

namespace corvexa::devices {

QString device_status_icon(std::optional<conn::ConnectionStatus> status) {
  if (!status) return DEVICE_ICON_NAME;
  switch (*status) {
    case conn::ConnectionStatus::CONNECTED: return DEVICE_ICON_NAME_OK;
    case conn::ConnectionStatus::ERROR: return DEVICE_ICON_NAME_ERR;
    // Both transitional states share one icon.
    case conn::ConnectionStatus::CONNECTING:
    case conn::ConnectionStatus::DISCONNECTING: return DEVICE_ICON_NAME_CON;
    case conn::ConnectionStatus::DISCONNECTED: return DEVICE_ICON_NAME;
  }
  return DEVICE_ICON_NAME;
}

QString pipeline_status_icon(const QString& status) {
  if (status == QLatin1String("running")) return STREAM_ICON_NAME_RUNNING;
  if (status == QLatin1String("unknown")) return STREAM_ICON_NAME_DOWN;
  return STREAM_ICON_NAME;
}

}  // namespace corvexa::devices
