#pragma once
// The device firewall's status report (`network_ufw_get`) and what the
// firewall step and the Firewall tab's button make of it.

#include <QString>
#include <optional>

#include "system/network/step_status.h"

namespace corvexa::system {

enum class ButtonStyle { warning, apply };

// "warning" or "apply": the style the button is drawn in.
QString button_style_name(ButtonStyle style);

struct FirewallButton {
  QString text;
  ButtonStyle style = ButtonStyle::warning;
  bool enabled = false;

  bool operator==(const FirewallButton&) const = default;
};

class FirewallReport {
public:
  enum class State { not_detected, active, not_active };

  // Without a text the device has not reported yet (or failed to).
  explicit FirewallReport(std::optional<QString> text = std::nullopt);

  const std::optional<QString>& text() const { return text_; }
  // Active only when the first line says "status: active" in any letter case;
  // "Status: inactive" and a first line without "status:" are not active.
  State state() const { return state_; }

  // The firewall step: not detected ("warning"), "OK" ("ok"), or the three
  // lines warning that the firewall is off ("error").
  StepText step_text() const;
  // "No action allowed" without a report, "No action required" when active,
  // otherwise "Enable device firewall", the only enabled one.
  FirewallButton button() const;

private:
  static State state_of(const std::optional<QString>& text);

  std::optional<QString> text_;
  State state_;
};

}  // namespace corvexa::system
