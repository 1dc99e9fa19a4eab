#include "jsonlogic/json_logic_compiler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include "jsonlogic/json_logic_error.h"
#include "jsonlogic/json_logic_operations.h"
#include "jsonlogic/json_logic_values.h"

namespace corvexa::jsonlogic {
namespace {

JsonLogicNode literal_node(const QJsonValue& value) {
  JsonLogicNode node;
  node.evaluate = evaluate_literal;
  node.literal = value;
  if (value.isString()) {
    node.is_text_constant = true;
    node.text = value.toString();
  }
  if (value.isString() || value.isDouble()) {
    node.is_number_constant = true;
    node.number = to_number(value);
  }
  return node;
}

bool is_literal(const JsonLogicNode& node) { return node.evaluate == evaluate_literal; }

// An array without operations inside is kept whole, so it costs nothing to apply.
JsonLogicNode array_node(const QJsonArray& array) {
  JsonLogicNode node;
  node.evaluate = evaluate_array;
  bool all_literal = true;
  for (const QJsonValue& item : array) {
    node.args.push_back(compile_node(item));
    all_literal = all_literal && is_literal(node.args.back());
  }
  return all_literal ? literal_node(array) : node;
}

QString quoted_keys(const QJsonObject& object) {
  QStringList keys;
  for (const QString& key : object.keys()) keys << QLatin1Char('"') + key + QLatin1Char('"');
  return keys.join(QStringLiteral(", "));
}

const JsonLogicOperation& operation_named(const QString& name) {
  const JsonLogicOperation* operation = find_operation(name);
  if (!operation) throw JsonLogicError(QStringLiteral("Unknown operator \"%1\"").arg(name));
  return *operation;
}

// A "var" whose path is written in the rule is split here, once.
void fix_var_path(JsonLogicNode& node) {
  if (node.evaluate != evaluate_var) return;
  if (node.args.empty()) {
    node.fixed_path = VarPath::parse(QJsonValue(QJsonValue::Undefined));
  } else if (is_literal(node.args.front())) {
    node.fixed_path = VarPath::parse(node.args.front().literal);
  }
}

JsonLogicNode operation_node(const QJsonObject& object) {
  const QString name = object.begin().key();
  const JsonLogicOperation& operation = operation_named(name);
  JsonLogicNode node;
  node.evaluate = operation.evaluate;
  // A single operand may be written without the array around it.
  const QJsonValue operands = object.begin().value();
  for (const QJsonValue& operand : operands.isArray() ? operands.toArray() : QJsonArray{operands}) {
    node.args.push_back(compile_node(operand));
  }
  if (int(node.args.size()) < operation.min_operands) {
    throw JsonLogicError(QStringLiteral("Malformed operation: \"%1\" needs at least %2 operand(s)")
                             .arg(name)
                             .arg(operation.min_operands));
  }
  fix_var_path(node);
  node.second_operand_per_item = operation.second_operand_per_item;
  specialise(node);
  return node;
}

// An object is an operation when it has exactly one key; an empty object is a value.
JsonLogicNode object_node(const QJsonObject& object) {
  if (object.isEmpty()) return literal_node(object);
  if (object.size() > 1) {
    throw JsonLogicError(
        QStringLiteral("Malformed operation: an operation has one operator, this one has %1 (%2)")
            .arg(object.size())
            .arg(quoted_keys(object)));
  }
  return operation_node(object);
}

// Every "var" that reads the message by a fixed path gets its place in the
// tree; those inside the operand applied to each item read the item instead.
void share_paths(JsonLogicNode& node, SharedPathTree& paths) {
  if (node.fixed_path) node.shared_path = paths.add(*node.fixed_path);
  for (size_t i = 0; i < node.args.size(); ++i) {
    if (!(node.second_operand_per_item && i == 1)) share_paths(node.args[i], paths);
  }
}

}  // namespace

CompiledRule compile_rule(const QJsonValue& rule) {
  CompiledRule compiled{compile_node(rule), {}};
  share_paths(compiled.root, compiled.paths);
  return compiled;
}

JsonLogicNode compile_node(const QJsonValue& rule) {
  if (rule.isObject()) return object_node(rule.toObject());
  if (rule.isArray()) return array_node(rule.toArray());
  return literal_node(rule);
}

}  // namespace corvexa::jsonlogic
