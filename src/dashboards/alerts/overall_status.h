#pragma once
// How a dashboard's devices stand as one line for its header: per configured
// serial the tunnel, the pull and the live feed, each either working or a
// problem. A pure function, so the header, the status table and the tests
// agree on what counts.

#include <QList>
#include <QString>
#include <optional>

#include "conn/connection_status.h"
#include "dashboards/store/sync_status.h"

namespace corvexa::dashboards {

// One configured serial as the status table shows it.
struct DeviceStatusRow {
  QString serial;
  QString name;  // the connection's (or device's) name; the serial without one
  // None: no connection record, which counts as disconnected.
  std::optional<conn::ConnectionStatus> connection;
  SyncStatus pull = SyncStatus::UNKNOWN;  // "Api sync"
  SyncStatus push = SyncStatus::UNKNOWN;  // "Mqtt sync"
};

inline constexpr const char* STATUS_OK = "ok";
inline constexpr const char* STATUS_WARNING = "warning";
inline constexpr const char* STATUS_ERROR = "error";

struct OverallStatus {
  QString state;  // STATUS_OK, STATUS_WARNING or STATUS_ERROR
  QString message;
  int problems = 0;
  bool operator==(const OverallStatus&) const = default;
};

// "warning"/"No devices selected" without rows; otherwise one problem for
// each tunnel not connected and each pull or live feed not OK: "ok"/"OK",
// "error"/"1 problem", "error"/"<n> problems".
OverallStatus compute_overall_status(const QList<DeviceStatusRow>& rows);

}  // namespace corvexa::dashboards
