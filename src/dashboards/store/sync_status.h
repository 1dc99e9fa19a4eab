#pragma once
// How the synchronisation of one followed device stands: the pull of its
// stored alerts (written by the alerts store's pool jobs) and the live feed of
// its event bus (written by the shared data synchroniser on the event-loop
// thread). Both are atomics, so a dashboard may read them from any thread.

#include <QString>
#include <atomic>
#include <memory>

namespace corvexa::dashboards {

enum class SyncStatus { UNKNOWN = -1, OK = 0, CONNECTION_PROBLEM = 1, DATA_PROBLEM = 2 };

// "UNKNOWN", "OK", "CONNECTION PROBLEM", "DATA PROBLEM".
QString sync_status_text(SyncStatus status);
// The picture a dashboard draws: cloud_sync_… for OK, sync_problem_… otherwise.
QString sync_status_icon(SyncStatus status);

// A copy of a device's two states, as dashboards list them.
struct SyncDeviceState {
  QString device_serial;
  SyncStatus sync_pull_status = SyncStatus::UNKNOWN;
  SyncStatus sync_push_status = SyncStatus::UNKNOWN;
};

class SyncDevice {
public:
  explicit SyncDevice(QString serial) : device_serial(std::move(serial)) {}

  const QString device_serial;
  std::atomic<SyncStatus> sync_pull_status{SyncStatus::UNKNOWN};
  std::atomic<SyncStatus> sync_push_status{SyncStatus::UNKNOWN};

  SyncDeviceState state() const;
  // "sn: <serial> pull: <state> push: <state>".
  QString text() const;
};

using SyncDevicePtr = std::shared_ptr<SyncDevice>;

}  // namespace corvexa::dashboards
