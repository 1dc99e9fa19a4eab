#pragma once
// A typed quantity: any number, an exact value, or a range from a minimum
// with an optional maximum. Event-loop thread only.

#include <QButtonGroup>

#include "eventbus/basic/basic_part.h"
#include "eventbus/basic/quantity_settings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace corvexa::eventbus {

class QuantityRangePart : public BasicPart {
  Q_OBJECT
public:
  // The stored `v_type` values.
  enum ValueType { ANY_NUMBER = 0, EXACT_VALUE = 1, RANGE = 2 };

  explicit QuantityRangePart(const QuantitySettings& settings, QWidget* parent = nullptr);

  ValueType value_type() const { return value_type_; }
  void set_value_type(ValueType type);
  QComboBox* min_operand() const { return min_operand_; }
  QComboBox* max_operand() const { return max_operand_; }
  QLineEdit* min_value() const { return min_value_; }
  QLineEdit* max_value() const { return max_value_; }

  QJsonObject rule() const override;
  QStringList text() const override;
  QJsonObject serialize() const override;
  void deserialize(const QJsonObject& data) override;

protected:
  QString kind_name() const override { return QUANTITY_KIND; }

private:
  void show_value_type();
  void update_status();

  QuantitySettings settings_;
  ValueType value_type_ = ANY_NUMBER;
  QButtonGroup types_;
  QWidget* inputs_;
  QLabel* from_;
  QComboBox* min_operand_;
  QLineEdit* min_value_;
  QWidget* maximum_;  // "To", its operator, value and unit
  QComboBox* max_operand_;
  QLineEdit* max_value_;
};

}  // namespace corvexa::eventbus
