/*
 * Asks for one operator and one value, preset from the settings, and compares a named sensor's
 * reading with them. The user always sees and stores the threshold as typed; only rule() converts
 * it when the sensor reports the idle share instead of the load.
 */
#include "eventbus/basic/single_threshold_part.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "eventbus/basic/rule_shapes.h"

namespace corvexa::eventbus {

namespace {
constexpr int FULL_LOAD = 100;
}  // namespace

SingleThresholdPart::SingleThresholdPart(const ThresholdSettings& settings, QWidget* parent)
    : BasicPart(settings.quantity.title, settings.quantity.description, QUANTITY_MEMBER, parent),
      settings_(settings),
      operand_(new QComboBox(this)),
      value_(make_quantity_field(settings.quantity.decimals, this)) {
  operand_->addItems({"==", ">", ">="});
  operand_->setCurrentText(settings.preset_operand);
  value_->setText(settings.preset_value);
  auto* row = new QHBoxLayout;
  row->addWidget(operand_);
  row->addWidget(value_);
  row->addWidget(new QLabel(settings.quantity.unit, this));
  row->addStretch();
  body()->addLayout(row);
  // Connected after the preset is filled in, so only later changes update the status.
  connect(value_, &QLineEdit::textChanged, this, &SingleThresholdPart::update_status);
}

void SingleThresholdPart::update_status() {
  if (value_->text().isEmpty())
    status_line()->show_warning(VALUE_MISSING);
  else
    status_line()->clear_status();
}

// With idle_share, a load of ">= 80" becomes an idle share of "<= 20": the operator is mirrored
// and the value taken from 100. The sensor name is joined in with "and", so readings of other
// sensors do not match.
QJsonObject SingleThresholdPart::rule() const {
  QString op = operand_->currentText();
  QString threshold = value_->text();
  if (settings_.idle_share) {
    op = mirrored_operator(op);
    bool whole = false;
    const int load = threshold.toInt(&whole);
    if (whole) threshold = QString::number(FULL_LOAD - load);
  }
  return join_conditions(
      "and", {tag_equals("_data.tags.name", settings_.sensor), value_compare(op, threshold)});
}

QStringList SingleThresholdPart::text() const {
  QString line = event_type() + " " + operand_->currentText() + " " + value_->text();
  if (!settings_.quantity.unit.isEmpty()) line += " " + settings_.quantity.unit;
  return {line};
}

QJsonObject SingleThresholdPart::serialize() const {
  return {{"min_operand", operand_->currentText()}, {"min_value", value_->text()}};
}

// Keys missing from the data keep the current operator or value.
void SingleThresholdPart::deserialize(const QJsonObject& data) {
  if (data.contains("min_operand")) operand_->setCurrentText(data.value("min_operand").toString());
  if (data.contains("min_value")) value_->setText(data.value("min_value").toString());
  // Needed because setting an unchanged text emits no textChanged.
  update_status();
}

}  // namespace corvexa::eventbus
