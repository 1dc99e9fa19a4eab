#pragma once
// The states a device connection goes through; the text form is the member's
// name, as status panes and logs show it.

#include <QString>

namespace corvexa::conn {

enum class ConnectionStatus {
  CONNECTED = 0,
  CONNECTING = 1,
  DISCONNECTING = 2,
  DISCONNECTED = 3,
  ERROR = 100,
};

inline QString status_name(ConnectionStatus status) {
  switch (status) {
    case ConnectionStatus::CONNECTED: return QStringLiteral("CONNECTED");
    case ConnectionStatus::CONNECTING: return QStringLiteral("CONNECTING");
    case ConnectionStatus::DISCONNECTING: return QStringLiteral("DISCONNECTING");
    case ConnectionStatus::DISCONNECTED: return QStringLiteral("DISCONNECTED");
    case ConnectionStatus::ERROR: return QStringLiteral("ERROR");
  }
  return QStringLiteral("UNKNOWN");
}

}  // namespace corvexa::conn
