/*
 * Hands a disconnect result back unchanged, after logging a warning that names `what` on failure.
 */
#include "config/disconnect_signals.h"

#include "core/logging.h"

namespace corvexa::config {

bool log_disconnect_result(bool disconnected, const char* what) {
  if (!disconnected) qCWarning(LOG_APP) << "disconnect failed: not connected" << what;
  return disconnected;
}

}  // namespace corvexa::config
