#include "jsonlogic/json_logic_operations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "jsonlogic/json_logic_values.h"

namespace corvexa::jsonlogic {
namespace {

Q_LOGGING_CATEGORY(lc_jsonlogic, "app.jsonlogic")

using Node = JsonLogicNode;

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// An operand the rule did not give is undefined, as in JavaScript.
QJsonValue operand(const Node& node, size_t i, const QJsonValue& data) {
  return i < node.args.size() ? node.args[i](data) : QJsonValue(QJsonValue::Undefined);
}

QJsonArray as_array(const QJsonValue& value) {
  return value.isArray() ? value.toArray() : QJsonArray{value};
}

// --- data access

QJsonValue var(const Node& node, const QJsonValue& data) {
  const QJsonValue not_found(QJsonValue::Undefined);
  const QJsonValue found = node.fixed_path
                               ? node.fixed_path->look_up(data, not_found)
                               : VarPath::parse(operand(node, 0, data)).look_up(data, not_found);
  if (!found.isUndefined()) return found;
  return node.args.size() > 1 ? node.args[1](data) : QJsonValue(QJsonValue::Null);
}

bool is_missing(const QJsonValue& data, const QJsonValue& key) {
  const QJsonValue value = VarPath::parse(key).look_up(data, QJsonValue(QJsonValue::Null));
  return value.isNull() || (value.isString() && value.toString().isEmpty());
}

QJsonArray missing_keys(const QJsonArray& keys, const QJsonValue& data) {
  QJsonArray missing;
  for (const QJsonValue& key : keys) {
    if (is_missing(data, key)) missing.append(key);
  }
  return missing;
}

QJsonValue missing(const Node& node, const QJsonValue& data) {
  QJsonArray keys;
  for (const Node& arg : node.args) keys.append(arg(data));
  // The keys may come as one array, for instance from "merge".
  if (!keys.isEmpty() && keys.first().isArray()) keys = keys.first().toArray();
  return missing_keys(keys, data);
}

QJsonValue missing_some(const Node& node, const QJsonValue& data) {
  const double needed = to_number(operand(node, 0, data));
  const QJsonArray options = as_array(operand(node, 1, data));
  const QJsonArray missing = missing_keys(options, data);
  if (double(options.size() - missing.size()) >= needed) return QJsonArray();
  return missing;
}

// --- logic

QJsonValue if_then_else(const Node& node, const QJsonValue& data) {
  size_t i = 0;
  for (; i + 1 < node.args.size(); i += 2) {
    if (jsonlogic_truthy(node.args[i](data))) return node.args[i + 1](data);
  }
  return i < node.args.size() ? node.args[i](data) : QJsonValue(QJsonValue::Null);
}

// "and" and "or" give the operand that decided, not a boolean.
QJsonValue first_deciding(const Node& node, const QJsonValue& data, bool decides_when) {
  QJsonValue current(QJsonValue::Null);
  for (const Node& arg : node.args) {
    current = arg(data);
    if (jsonlogic_truthy(current) == decides_when) return current;
  }
  return current;
}

QJsonValue logical_and(const Node& node, const QJsonValue& data) {
  return first_deciding(node, data, false);
}

QJsonValue logical_or(const Node& node, const QJsonValue& data) {
  return first_deciding(node, data, true);
}

QJsonValue logical_not(const Node& node, const QJsonValue& data) {
  return !jsonlogic_truthy(operand(node, 0, data));
}

QJsonValue to_boolean(const Node& node, const QJsonValue& data) {
  return jsonlogic_truthy(operand(node, 0, data));
}

// --- comparison

QJsonValue equals(const Node& node, const QJsonValue& data) {
  return loose_equals(operand(node, 0, data), operand(node, 1, data));
}

QJsonValue not_equals(const Node& node, const QJsonValue& data) {
  return !loose_equals(operand(node, 0, data), operand(node, 1, data));
}

QJsonValue strictly_equals(const Node& node, const QJsonValue& data) {
  return strict_equals(operand(node, 0, data), operand(node, 1, data));
}

QJsonValue strictly_not_equals(const Node& node, const QJsonValue& data) {
  return !strict_equals(operand(node, 0, data), operand(node, 1, data));
}

// With three operands, "<" and "<=" ask whether the middle one lies between.
template <bool (*ORDERED)(const QJsonValue&, const QJsonValue&)>
QJsonValue ordered_chain(const Node& node, const QJsonValue& data) {
  const QJsonValue a = operand(node, 0, data);
  const QJsonValue b = operand(node, 1, data);
  if (node.args.size() < 3) return ORDERED(a, b);
  const QJsonValue c = node.args[2](data);
  return ORDERED(a, b) && ORDERED(b, c);
}

QJsonValue greater(const Node& node, const QJsonValue& data) {
  return less_than(operand(node, 1, data), operand(node, 0, data));
}

QJsonValue greater_or_equal(const Node& node, const QJsonValue& data) {
  return less_or_equal(operand(node, 1, data), operand(node, 0, data));
}

// --- arithmetic

QJsonValue sum(const Node& node, const QJsonValue& data) {
  double total = 0;
  for (const Node& arg : node.args) total += to_number(arg(data));
  return total;
}

QJsonValue product(const Node& node, const QJsonValue& data) {
  double total = 1;
  for (const Node& arg : node.args) total *= to_number(arg(data));
  return total;
}

QJsonValue difference(const Node& node, const QJsonValue& data) {
  const double a = to_number(operand(node, 0, data));
  if (node.args.size() < 2) return -a;
  return a - to_number(node.args[1](data));
}

QJsonValue quotient(const Node& node, const QJsonValue& data) {
  return to_number(operand(node, 0, data)) / to_number(operand(node, 1, data));
}

QJsonValue remainder(const Node& node, const QJsonValue& data) {
  return std::fmod(to_number(operand(node, 0, data)), to_number(operand(node, 1, data)));
}

// Math.min and Math.max: NaN wins, no operands give the neutral infinity.
template <bool MINIMUM>
QJsonValue extreme(const Node& node, const QJsonValue& data) {
  double best =
      MINIMUM ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  for (const Node& arg : node.args) {
    const double number = to_number(arg(data));
    if (std::isnan(number)) return NOT_A_NUMBER;
    if (MINIMUM ? number < best : number > best) best = number;
  }
  return best;
}

// --- texts and arrays

QJsonValue contains(const Node& node, const QJsonValue& data) {
  const QJsonValue needle = operand(node, 0, data);
  const QJsonValue haystack = operand(node, 1, data);
  if (!jsonlogic_truthy(haystack)) return false;
  if (haystack.isString()) return haystack.toString().contains(to_text(needle));
  if (!haystack.isArray()) return false;
  for (const QJsonValue& item : haystack.toArray()) {
    if (strict_equals(item, needle)) return true;
  }
  return false;
}

QJsonValue concatenate(const Node& node, const QJsonValue& data) {
  QString text;
  for (const Node& arg : node.args) text += to_text(arg(data));
  return text;
}

// JavaScript's ToIntegerOrInfinity, clamped to a text position.
qsizetype position(double number, qsizetype size) {
  if (std::isnan(number)) return 0;
  const double whole = std::trunc(number);
  return qsizetype(std::clamp(whole, 0.0, double(size)));
}

// String.prototype.substr: a negative start counts from the end.
QString text_part(const QString& text, double start, std::optional<double> length) {
  const qsizetype size = text.size();
  const qsizetype from =
      start < 0 ? position(size + std::trunc(start), size) : position(start, size);
  const qsizetype count = length ? position(*length, size) : size;
  return text.mid(from, std::min(count, size - from));
}

// A negative length leaves that many characters off the end.
QJsonValue substring(const Node& node, const QJsonValue& data) {
  const QString source = to_text(operand(node, 0, data));
  const double start = to_number(operand(node, 1, data));
  const QJsonValue length = operand(node, 2, data);
  if (less_than(length, QJsonValue(0))) {
    const QString rest = text_part(source, start, std::nullopt);
    return text_part(rest, 0, double(rest.size()) + to_number(length));
  }
  if (length.isUndefined()) return text_part(source, start, std::nullopt);
  return text_part(source, start, to_number(length));
}

QJsonValue merge(const Node& node, const QJsonValue& data) {
  QJsonArray merged;
  for (const Node& arg : node.args) {
    const QJsonValue value = arg(data);
    if (value.isArray()) {
      for (const QJsonValue& item : value.toArray()) merged.append(item);
    } else {
      merged.append(value);
    }
  }
  return merged;
}

// --- iteration: the first operand gives the items, the second is applied to each

QJsonArray items(const Node& node, const QJsonValue& data) {
  const QJsonValue value = operand(node, 0, data);
  return value.isArray() ? value.toArray() : QJsonArray();
}

QJsonValue apply_to_item(const Node& node, const QJsonValue& item) {
  return node.args.size() > 1 ? node.args[1](item) : QJsonValue(QJsonValue::Null);
}

QJsonValue map(const Node& node, const QJsonValue& data) {
  QJsonArray mapped;
  for (const QJsonValue& item : items(node, data)) mapped.append(apply_to_item(node, item));
  return mapped;
}

QJsonArray kept_items(const Node& node, const QJsonValue& data) {
  QJsonArray kept;
  for (const QJsonValue& item : items(node, data)) {
    if (jsonlogic_truthy(apply_to_item(node, item))) kept.append(item);
  }
  return kept;
}

QJsonValue filter(const Node& node, const QJsonValue& data) { return kept_items(node, data); }

// The second operand sees {"current": item, "accumulator": result so far}.
QJsonValue reduce(const Node& node, const QJsonValue& data) {
  QJsonValue accumulator = node.args.size() > 2 ? node.args[2](data) : QJsonValue(QJsonValue::Null);
  const QJsonValue value = operand(node, 0, data);
  if (!value.isArray()) return accumulator;
  for (const QJsonValue& item : value.toArray()) {
    accumulator = apply_to_item(node, QJsonObject{{"current", item}, {"accumulator", accumulator}});
  }
  return accumulator;
}

// No items: "all" is false, as in the JavaScript evaluator.
QJsonValue all(const Node& node, const QJsonValue& data) {
  const QJsonArray list = items(node, data);
  if (list.isEmpty()) return false;
  for (const QJsonValue& item : list) {
    if (!jsonlogic_truthy(apply_to_item(node, item))) return false;
  }
  return true;
}

QJsonValue some(const Node& node, const QJsonValue& data) {
  for (const QJsonValue& item : items(node, data)) {
    if (jsonlogic_truthy(apply_to_item(node, item))) return true;
  }
  return false;
}

QJsonValue none(const Node& node, const QJsonValue& data) { return !some(node, data).toBool(); }

// --- diagnostics

QByteArray shown_text(const QJsonValue& value) {
  if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  return to_text(value).toUtf8();
}

QJsonValue log(const Node& node, const QJsonValue& data) {
  const QJsonValue value = operand(node, 0, data);
  qCDebug(lc_jsonlogic).noquote() << "log:" << shown_text(value);
  return value;
}

constexpr JsonLogicOperation OPERATIONS[] = {
    {"var", evaluate_var, 0},
    {"missing", missing, 0},
    {"missing_some", missing_some, 0},
    {"if", if_then_else, 0},
    {"?:", if_then_else, 0},
    {"and", logical_and, 0},
    {"or", logical_or, 0},
    {"!", logical_not, 0},
    {"!!", to_boolean, 0},
    {"==", equals, 0},
    {"!=", not_equals, 0},
    {"===", strictly_equals, 0},
    {"!==", strictly_not_equals, 0},
    {"<", ordered_chain<less_than>, 0},
    {"<=", ordered_chain<less_or_equal>, 0},
    {">", greater, 0},
    {">=", greater_or_equal, 0},
    {"+", sum, 0},
    {"-", difference, 0},
    {"*", product, 1},
    {"/", quotient, 0},
    {"%", remainder, 0},
    {"min", extreme<true>, 0},
    {"max", extreme<false>, 0},
    {"in", contains, 0},
    {"cat", concatenate, 0},
    {"substr", substring, 0},
    {"merge", merge, 0},
    {"map", map, 0},
    {"filter", filter, 0},
    {"reduce", reduce, 0},
    {"all", all, 0},
    {"some", some, 0},
    {"none", none, 0},
    {"log", log, 0},
};

}  // namespace

const JsonLogicOperation* find_operation(QStringView name) {
  for (const JsonLogicOperation& operation : OPERATIONS) {
    if (name == QLatin1String(operation.name)) return &operation;
  }
  return nullptr;
}

QJsonValue evaluate_literal(const JsonLogicNode& node, const QJsonValue&) { return node.literal; }

QJsonValue evaluate_array(const JsonLogicNode& node, const QJsonValue& data) {
  QJsonArray values;
  for (const JsonLogicNode& item : node.args) values.append(item(data));
  return values;
}

QJsonValue evaluate_var(const JsonLogicNode& node, const QJsonValue& data) {
  return var(node, data);
}

}  // namespace corvexa::jsonlogic
