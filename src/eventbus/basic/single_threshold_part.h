#pragma once
// One typed threshold on a device sensor (CPU load, temperature): the
// condition matches the sensor's messages by name and compares its value.
// The CPU monitor reports the idle share, so a load threshold is turned
// into 100 minus the load with the operator mirrored. Event-loop thread only.

#include "eventbus/basic/basic_part.h"
#include "eventbus/basic/quantity_settings.h"

class QComboBox;
class QLineEdit;

namespace corvexa::eventbus {

struct ThresholdSettings {
  QuantitySettings quantity;
  QString sensor;  // the messages' _data.tags.name
  bool idle_share = false;
  QString preset_operand;
  QString preset_value;
};

class SingleThresholdPart : public BasicPart {
  Q_OBJECT
public:
  explicit SingleThresholdPart(const ThresholdSettings& settings, QWidget* parent = nullptr);

  QComboBox* operand() const { return operand_; }
  QLineEdit* value() const { return value_; }

  QJsonObject rule() const override;
  QStringList text() const override;
  QJsonObject serialize() const override;
  void deserialize(const QJsonObject& data) override;

protected:
  QString kind_name() const override { return QUANTITY_KIND; }

private:
  void update_status();

  ThresholdSettings settings_;
  QComboBox* operand_;
  QLineEdit* value_;
};

}  // namespace corvexa::eventbus
