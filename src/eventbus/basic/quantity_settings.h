#pragma once
// How a page words and checks its typed quantity: title, description, unit
// and whether decimals are accepted.

#include <QString>

class QWidget;

namespace corvexa::eventbus {

struct QuantitySettings {
  QString title;
  QString description;
  QString unit;
  bool decimals = false;
};

inline constexpr const char* QUANTITY_MEMBER = "quant";
inline constexpr const char* QUANTITY_KIND = "Quantity";
inline constexpr const char* VALUE_MISSING = "Value must be defined";

}  // namespace corvexa::eventbus

class QLineEdit;

namespace corvexa::eventbus {

// A value field as wide as twelve digits that takes whole numbers, or with
// `decimals` digits with at most one "." not at the end.
QLineEdit* make_quantity_field(bool decimals, QWidget* parent);

}  // namespace corvexa::eventbus
