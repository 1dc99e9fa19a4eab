#pragma once
// Where an alert's attachments stand, as stored in the alerts table's
// attachments_status column.

#include <QString>

namespace corvexa::dashboards {

enum class AlertAttachmentStatus { ERROR = -1, NONE = 0, WAITING = 1, DOWNLOADING = 2, LOADED = 3 };

// The picture a dashboard draws for the state; empty for NONE (and for a
// value that is none of the five).
QString attachment_status_icon(int status);

}  // namespace corvexa::dashboards
