/*
 * Gives each step status its style property text; a value outside the enum also ends as "warning".
 */
#include "system/network/step_status.h"

namespace corvexa::system {

QString step_status_name(StepStatus status) {
  switch (status) {
    case StepStatus::ok: return QStringLiteral("ok");
    case StepStatus::error: return QStringLiteral("error");
    case StepStatus::warning: break;
  }
  return QStringLiteral("warning");
}

}  // namespace corvexa::system
