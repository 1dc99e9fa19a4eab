#pragma once
// Readers of the device registry's device records that several subsystems
// share, so every one of them reads a field the same way.

#include <QJsonObject>
#include <QString>

namespace corvexa {

inline constexpr int DEFAULT_SSH_PORT = 22;

struct SshAddress {
  QString host;
  int port = DEFAULT_SSH_PORT;
};

// The record's `ip` is "host" or "host:port"; text after a second colon is
// ignored. A missing or unusable port means 22.
SshAddress ssh_address(const QJsonObject& device);

// A record without `auto_reconnect` is reconnected automatically.
bool auto_reconnect(const QJsonObject& device);

}  // namespace corvexa
