/*
 * Reduces the firewall's status text to one of three states when the report is constructed, and
 * derives the step's text and the button from that state. A new text needs a new FirewallReport.
 */
#include "system/network/firewall_report.h"

#include <QRegularExpression>
#include <utility>

namespace corvexa::system {

QString button_style_name(ButtonStyle style) {
  return style == ButtonStyle::apply ? QStringLiteral("apply") : QStringLiteral("warning");
}

FirewallReport::FirewallReport(std::optional<QString> text)
    : text_(std::move(text)), state_(state_of(text_)) {}

FirewallReport::State FirewallReport::state_of(const std::optional<QString>& text) {
  if (!text) return State::not_detected;
  // "inactive" holds "active" too; only the word right after "status:" counts.
  static const QRegularExpression ACTIVE(QStringLiteral("status:\\s*active\\b"));
  // Lower-cased to suit the pattern: "Status: Active" matches, while "Status: inactive" and an
  // empty report are not active.
  const QString first_line = text->section(QLatin1Char('\n'), 0, 0).toLower();
  return ACTIVE.match(first_line).hasMatch() ? State::active : State::not_active;
}

StepText FirewallReport::step_text() const {
  // not_active leaves the switch and is answered below it, so every path returns a value.
  switch (state_) {
    case State::not_detected:
      return {QStringLiteral("Device firewall status not detected"), StepStatus::warning};
    case State::active: return {QStringLiteral("OK"), StepStatus::ok};
    case State::not_active: break;
  }
  return {QStringLiteral("Device firewall is not active!\n"
                         "It is critical that the device firewall is active\n"
                         "because it protects your data."),
          StepStatus::error};
}

FirewallButton FirewallReport::button() const {
  switch (state_) {
    case State::not_detected:
      return {QStringLiteral("No action allowed"), ButtonStyle::warning, false};
    case State::active: return {QStringLiteral("No action required"), ButtonStyle::apply, false};
    case State::not_active: break;
  }
  // The enabled button goes with the same state that FirewallConfig::enable_ufw() requires.
  return {QStringLiteral("Enable device firewall"), ButtonStyle::warning, true};
}

}  // namespace corvexa::system
