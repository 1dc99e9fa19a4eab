/*
 * Maps a stored attachment state to the file name of its picture.
 */
#include "dashboards/store/alert_attachment_status.h"

namespace corvexa::dashboards {

QString attachment_status_icon(int status) {
  // The int may match no enumerator, as 7 does; it then fits no case and reaches the empty return
  // at the end.
  switch (static_cast<AlertAttachmentStatus>(status)) {
    case AlertAttachmentStatus::ERROR: return "sync_problem_FILL0_wght400_GRAD0_opsz48.svg";
    case AlertAttachmentStatus::WAITING: return "cloud_sync_FILL0_wght400_GRAD0_opsz48.svg";
    case AlertAttachmentStatus::DOWNLOADING: return "downloading_FILL0_wght400_GRAD0_opsz48.svg";
    case AlertAttachmentStatus::LOADED: return "mms_FILL0_wght400_GRAD0_opsz48.svg";
    case AlertAttachmentStatus::NONE: break;
  }
  return {};
}

}  // namespace corvexa::dashboards
