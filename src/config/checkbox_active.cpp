/*
 * Ties an on/off switch to one stored key. Reading runs from the document through stored_state()
 * and to_state() to the switch, while a click runs through on_clicked() to the base's store().
 * Both directions interpret the text by the same rules, so a click is compared with what the
 * stored text means, not with its spelling.
 */
#include "config/checkbox_active.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>

#include "config/raw_config_parser_notifable.h"
#include "shell/toggle_switch.h"

namespace corvexa::config {

CheckboxActive::CheckboxActive(QWidget* parent, ConfigurationManager* manager,
                               const QString& config_name, const QString& section,
                               const QString& prop, bool fallback, const QString& title)
    : BoundEditor(parent, manager, config_name, section, prop, fallback),
      switch_(new shell::ToggleSwitch(this)),
      title_(new QLabel(title, this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(switch_);
  layout->addWidget(title_, 1);
  switch_->setCheckable(true);
  // clicked() fires for the user only, so showing a value writes nothing.
  connect(switch_, &QAbstractButton::clicked, this, &CheckboxActive::on_clicked);
}

bool CheckboxActive::is_checked() const { return switch_->isChecked(); }

bool CheckboxActive::to_state(const QString& text, bool fallback) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  // The text is never converted to an integer, so a long run cannot overflow: "007" is on, "000"
  // is off. "-1" is no run of digits and ends at the fallback.
  if (digits.match(text).hasMatch()) {
    // Any run of digits that is not all zeros is on, however long it is.
    return text.contains(QRegularExpression(QStringLiteral("[1-9]")));
  }
  const QString folded = text.toLower();
  if (folded == QLatin1String("true")) return true;
  if (folded == QLatin1String("false")) return false;
  return fallback;
}

bool CheckboxActive::stored_state(RawConfigParserNotifable& document) const {
  const bool fallback_state = fallback().toBool();
  const QString text =
      document.get(section(), prop(), fallback_state ? QStringLiteral("1") : QStringLiteral("0"));
  return to_state(text, fallback_state);
}

void CheckboxActive::show_value(RawConfigParserNotifable& document) {
  switch_->setChecked(stored_state(document));
}

void CheckboxActive::on_clicked(bool checked) {
  RawConfigParserNotifable* doc = document();
  if (!doc) return;
  // A click that agrees with the stored state writes nothing, so a stored "true" is not respelled
  // as 1.
  if (stored_state(*doc) == checked) return;
  store(checked ? 1 : 0);
}

}  // namespace corvexa::config
