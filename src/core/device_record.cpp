/*
 * Reads connection settings and the record type from registry JSON, using defaults where a key is
 * missing or unusable.
 */
#include "core/device_record.h"

#include <QStringList>

#include "core/settings.h"

namespace corvexa {

SshAddress ssh_address(const QJsonObject& device) {
  const QStringList parts = device.value("ip").toString().split(':');
  SshAddress address;
  address.host = parts.value(0).trimmed();
  if (parts.size() > 1) {
    bool ok = false;
    const int port = parts[1].trimmed().toInt(&ok);
    // "host:2222" gives 2222; "host:0", "host:70000" and "host:abc" keep the default 22.
    if (ok && port > 0 && port < 65536) address.port = port;
  }
  return address;
}

bool auto_reconnect(const QJsonObject& device) {
  return device.value("auto_reconnect").toBool(true);
}

bool RegistryRecord::is_device() const { return type() == QLatin1String(DEVICE); }
bool RegistryRecord::is_group() const { return type() == QLatin1String(GROUP); }

}  // namespace corvexa
