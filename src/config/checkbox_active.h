#pragma once
// A switch with its title beside it, bound to a key holding 1 or 0. Only the
// user's clicks write; showing a value never does.

#include "config/bound_editor.h"

class QLabel;

namespace corvexa::shell {
class ToggleSwitch;
}

namespace corvexa::config {

class CheckboxActive : public BoundEditor {
  Q_OBJECT
public:
  CheckboxActive(QWidget* parent, ConfigurationManager* manager, const QString& config_name,
                 const QString& section, const QString& prop, bool fallback, const QString& title);

  shell::ToggleSwitch* toggle() const { return switch_; }
  bool is_checked() const;

  // Digits give their integer (non-zero is on), "true"/"false" in any case
  // give on/off, anything else gives the fallback.
  static bool to_state(const QString& text, bool fallback);

protected:
  void show_value(RawConfigParserNotifable& document) override;

private:
  bool stored_state(RawConfigParserNotifable& document) const;
  void on_clicked(bool checked);

  shell::ToggleSwitch* switch_;
  QLabel* title_;
};

}  // namespace corvexa::config
