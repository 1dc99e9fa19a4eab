#pragma once
// Python's printf-style `format % values`: %s %r %d %i %u %x %X %o %e %f %g
// %c and %%, with flags, width and precision; a tuple on the right supplies
// one value per conversion.

#include "templating/value.h"

namespace corvexa::templating {

class PercentFormat {
public:
  // Throws TemplateError (TypeError, ValueError) as Python would.
  static QString apply(const QString& format, const Value& values);

private:
  struct Conversion {
    bool left = false, plus = false, space = false, zero = false, alternate = false;
    int width = -1, precision = -1;
    QChar type;
  };
  PercentFormat(const QString& format, const Value& values);
  QString run();
  void read_conversion(Conversion& conversion);
  int read_number_or_star();
  const Value& next_value();
  QString convert(const Conversion& conversion, const Value& value) const;
  static QString pad(const Conversion& conversion, const QString& sign, const QString& body);
  static QString integer_text(const Conversion& conversion, const Value& value);
  static QString float_text(const Conversion& conversion, const Value& value);
  static QString char_text(const Value& value);

  const QString& format_;
  Value::Tuple values_;
  size_t next_ = 0;
  int at_ = 0;
};

}  // namespace corvexa::templating
