#pragma once
// The built-in functions a template may call: str, int, float, round, len,
// abs, min and max, with Python's results and errors.

#include <QString>

#include "templating/value.h"

namespace corvexa::templating {

class BuiltinFunctions {
public:
  static bool exists(const QString& name);
  // Throws TemplateError for wrong arguments, as Python would.
  static Value call(const QString& name, const Value::Tuple& arguments);

private:
  static Value to_str(const Value::Tuple& arguments);
  static Value to_int(const Value::Tuple& arguments);
  static Value to_float(const Value::Tuple& arguments);
  static Value round(const Value::Tuple& arguments);
  static Value len(const Value::Tuple& arguments);
  static Value abs(const Value::Tuple& arguments);
  static Value extreme(const QString& name, const Value::Tuple& arguments);
};

}  // namespace corvexa::templating
