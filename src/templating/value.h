#pragma once
// A value of the template expression language: None, bool, int, float, str,
// a JSON object (dict) or array (list) of the event message, or a tuple.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

namespace corvexa::templating {

class Value {
public:
  using Tuple = std::vector<Value>;

  Value() = default;  // None
  Value(bool flag) : data_(flag) {}
  Value(qint64 number) : data_(number) {}
  Value(int number) : data_(qint64(number)) {}
  Value(double number) : data_(number) {}
  Value(QString text) : data_(std::move(text)) {}
  Value(QJsonObject object) : data_(std::move(object)) {}
  Value(QJsonArray array) : data_(std::move(array)) {}
  static Value tuple(Tuple items);
  // A message number without a fraction part is an int, so 90 shows as "90".
  // Qt's JSON reader does not keep whether the text was "90" or "90.0", so
  // both are ints here (a Python reader would keep 90.0 a float).
  static Value from_json(const QJsonValue& json);

  bool is_none() const { return std::holds_alternative<std::monostate>(data_); }
  bool is_bool() const { return std::holds_alternative<bool>(data_); }
  // bool counts as int, as in Python.
  bool is_int() const { return is_bool() || std::holds_alternative<qint64>(data_); }
  bool is_float() const { return std::holds_alternative<double>(data_); }
  bool is_number() const { return is_int() || is_float(); }
  bool is_string() const { return std::holds_alternative<QString>(data_); }
  bool is_object() const { return std::holds_alternative<QJsonObject>(data_); }
  bool is_array() const { return std::holds_alternative<QJsonArray>(data_); }
  bool is_tuple() const { return std::holds_alternative<std::shared_ptr<const Tuple>>(data_); }

  qint64 as_int() const;     // only when is_int()
  double as_double() const;  // only when is_number()
  const QString& as_string() const { return std::get<QString>(data_); }
  const QJsonObject& as_object() const { return std::get<QJsonObject>(data_); }
  const QJsonArray& as_array() const { return std::get<QJsonArray>(data_); }
  const Tuple& as_tuple() const { return *std::get<std::shared_ptr<const Tuple>>(data_); }

  // The items of a tuple or list, for the built-ins that iterate.
  bool is_sequence() const { return is_tuple() || is_array(); }
  Tuple items() const;

  bool truthy() const;
  QString type_name() const;  // "int", "str", "dict", ...
  QString str() const;        // as Python's str()
  QString repr() const;       // as Python's repr()

private:
  std::variant<std::monostate, bool, qint64, double, QString, QJsonObject, QJsonArray,
               std::shared_ptr<const Tuple>>
      data_;
};

}  // namespace corvexa::templating
