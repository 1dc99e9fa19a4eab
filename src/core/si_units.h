#pragma once
// Decimal unit prefixes for chart values (500 -> 0.5 k, 0.05 -> 5 c).

#include <QString>
#include <utility>

namespace corvexa {

class SiUnits {
public:
  static std::pair<double, QString> convert(double number);
};

}  // namespace corvexa
