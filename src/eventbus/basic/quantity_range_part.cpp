/*
 * Asks for a number in one of three ways and turns the answer into a comparison on the message's
 * value. value_type_ steers everything: which inputs show, which operators are preset, whether a
 * value is required, and what rule() and text() produce. Radio clicks and deserialize() both pass
 * through set_value_type(), which refreshes the inputs and the status together.
 */
#include "eventbus/basic/quantity_range_part.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "eventbus/basic/rule_shapes.h"
#include "eventbus/eventbus_logging.h"

namespace corvexa::eventbus {

namespace {

QComboBox* operator_box(const QStringList& operators, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->addItems(operators);
  return box;
}

}  // namespace

// The initializers depend on the declaration order in the class: inputs_ must exist before the
// widgets parented to it, and maximum_ before its own operator and value.
QuantityRangePart::QuantityRangePart(const QuantitySettings& settings, QWidget* parent)
    : BasicPart(settings.title, settings.description, QUANTITY_MEMBER, parent),
      settings_(settings),
      inputs_(new QWidget(this)),
      from_(new QLabel(inputs_)),
      min_operand_(operator_box({"==", ">", ">="}, inputs_)),
      min_value_(make_quantity_field(settings.decimals, inputs_)),
      maximum_(new QWidget(inputs_)),
      max_operand_(operator_box({"<", "<="}, maximum_)),
      max_value_(make_quantity_field(settings.decimals, maximum_)) {
  auto* type_row = new QHBoxLayout;
  const std::pair<ValueType, const char*> types[] = {
      {ANY_NUMBER, "Any number"}, {EXACT_VALUE, "Exact value"}, {RANGE, "Range"}};
  for (const auto& [type, label] : types) {
    auto* button = new QRadioButton(label, this);
    // The enum value doubles as the button id, so types_.button(type) finds the button and
    // idToggled can be cast back.
    types_.addButton(button, type);
    type_row->addWidget(button);
  }
  type_row->addStretch();
  body()->addLayout(type_row);

  auto* max_row = new QHBoxLayout(maximum_);
  max_row->setContentsMargins(0, 0, 0, 0);
  max_row->addWidget(new QLabel("To", maximum_));
  max_row->addWidget(max_operand_);
  max_row->addWidget(max_value_);
  max_row->addWidget(new QLabel(settings.unit, maximum_));

  auto* row = new QHBoxLayout(inputs_);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(from_);
  row->addWidget(min_operand_);
  row->addWidget(min_value_);
  row->addWidget(new QLabel(settings.unit, inputs_));
  row->addWidget(maximum_);
  row->addStretch();
  body()->addWidget(inputs_);

  // Checked before the connection, so the handler does not run here and show_value_type() is
  // called directly at the end.
  types_.button(ANY_NUMBER)->setChecked(true);
  connect(&types_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) set_value_type(static_cast<ValueType>(id));
  });
  connect(min_value_, &QLineEdit::textChanged, this, &QuantityRangePart::update_status);
  show_value_type();
}

// Checking a button that was not checked emits idToggled, which calls this method again with the
// same type. That inner call finds the button checked, emits nothing more and so ends the
// recursion.
void QuantityRangePart::set_value_type(ValueType type) {
  value_type_ = type;
  types_.button(type)->setChecked(true);
  show_value_type();
  update_status();
}

// Also presets the operators, so every call overwrites what the user picked for an exact value or
// a range. Any number leaves the hidden operators as they were.
void QuantityRangePart::show_value_type() {
  inputs_->setVisible(value_type_ != ANY_NUMBER);
  maximum_->setVisible(value_type_ == RANGE);
  from_->setText(value_type_ == EXACT_VALUE ? "Exactly" : "From");
  min_operand_->setEnabled(value_type_ == RANGE);
  if (value_type_ == EXACT_VALUE) min_operand_->setCurrentText("==");
  if (value_type_ == RANGE) {
    min_operand_->setCurrentText(">=");
    max_operand_->setCurrentText("<=");
  }
}

// Only the minimum field is required, as it also holds the exact value. An empty maximum means an
// open range and gives no warning.
void QuantityRangePart::update_status() {
  if (value_type_ != ANY_NUMBER && min_value_->text().isEmpty())
    status_line()->show_warning(VALUE_MISSING);
  else
    status_line()->clear_status();
}

// A range of ">=" 5 to "<=" 10 gives {"and": [{">=": [VAR, "5"]}, {"<=": [VAR, "10"]}]}, where VAR
// is {"var": "_data.fields.val"}. With the maximum left empty, only the first comparison is
// returned.
QJsonObject QuantityRangePart::rule() const {
  switch (value_type_) {
    case ANY_NUMBER: return {};
    case EXACT_VALUE: return value_compare("==", min_value_->text());
    case RANGE: break;
  }
  const QJsonObject minimum = value_compare(min_operand_->currentText(), min_value_->text());
  if (max_value_->text().isEmpty()) return minimum;
  return join_conditions("and",
                         {minimum, value_compare(max_operand_->currentText(), max_value_->text())});
}

// For title "T" and unit "s", the range 5 to 10 reads "T from >= 5 s, to <= 10 s", and without a
// maximum "T >= 5 s".
QStringList QuantityRangePart::text() const {
  const QString& unit = settings_.unit;
  const QString title = event_type();
  switch (value_type_) {
    case ANY_NUMBER: return {title + " is any " + unit};
    case EXACT_VALUE: return {title + " is exactly " + min_value_->text() + " " + unit};
    case RANGE: break;
  }
  const QString minimum = min_operand_->currentText() + " " + min_value_->text() + " " + unit;
  if (max_value_->text().isEmpty()) return {title + " " + minimum};
  return {title + " from " + minimum + ", to " + max_operand_->currentText() + " " +
          max_value_->text() + " " + unit};
}

// Stores all the inputs whatever the type, so values typed for a hidden type survive saving and
// restoring.
QJsonObject QuantityRangePart::serialize() const {
  return {{"v_type", value_type_},
          {"min_operand", min_operand_->currentText()},
          {"min_value", min_value_->text()},
          {"max_operand", max_operand_->currentText()},
          {"max_value", max_value_->text()}};
}

void QuantityRangePart::deserialize(const QJsonObject& data) {
  // A missing or non-numeric type reads as any number without a log entry; a number outside 0 to
  // 2, such as 3, is logged first.
  const int type = data.value("v_type").toInt(ANY_NUMBER);
  if (type < ANY_NUMBER || type > RANGE) {
    qCWarning(LOG_RULES) << "Unknown quantity type" << type << "kept as any number";
    set_value_type(ANY_NUMBER);
  } else {
    set_value_type(static_cast<ValueType>(type));
  }
  // After the type, whose change presets the operators, so stored ones win.
  if (data.contains("min_operand"))
    min_operand_->setCurrentText(data.value("min_operand").toString());
  if (data.contains("max_operand"))
    max_operand_->setCurrentText(data.value("max_operand").toString());
  // Unlike the operators, a value missing from the data empties its field.
  min_value_->setText(data.value("min_value").toString());
  max_value_->setText(data.value("max_value").toString());
  update_status();
}

}  // namespace corvexa::eventbus
