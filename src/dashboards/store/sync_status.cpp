/*
 * Gives the text and the icon name for a synchronisation status, and copies or prints the pull and
 * push states of a device.
 */
#include "dashboards/store/sync_status.h"

namespace corvexa::dashboards {

QString sync_status_text(SyncStatus status) {
  switch (status) {
    case SyncStatus::OK: return "OK";
    case SyncStatus::CONNECTION_PROBLEM: return "CONNECTION PROBLEM";
    case SyncStatus::DATA_PROBLEM: return "DATA PROBLEM";
    case SyncStatus::UNKNOWN: break;
  }
  return "UNKNOWN";
}

QString sync_status_icon(SyncStatus status) {
  return status == SyncStatus::OK ? "cloud_sync_FILL0_wght400_GRAD0_opsz48.svg"
                                  : "sync_problem_FILL0_wght400_GRAD0_opsz48.svg";
}

SyncDeviceState SyncDevice::state() const {
  // The two atomics are loaded one after the other, so the copy may pair an older pull state with
  // a newer push state.
  return {device_serial, sync_pull_status.load(), sync_push_status.load()};
}

QString SyncDevice::text() const {
  return QString("sn: %1 pull: %2 push: %3")
      .arg(device_serial, sync_status_text(sync_pull_status.load()),
           sync_status_text(sync_push_status.load()));
}

}  // namespace corvexa::dashboards
