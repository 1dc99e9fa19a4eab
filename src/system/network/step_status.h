#pragma once
// The state of a step of the network overview, shown through the step's
// style property `status`, and a step's text with that state.

#include <QString>

namespace corvexa::system {

enum class StepStatus { ok, warning, error };

// "ok", "warning" or "error": the value of the style property `status`.
QString step_status_name(StepStatus status);

struct StepText {
  QString text;
  StepStatus status = StepStatus::warning;

  bool operator==(const StepText&) const = default;
};

}  // namespace corvexa::system
