#pragma once
// The operators rules may use, each with the function that evaluates it.

#include <QStringView>

#include "jsonlogic/json_logic_node.h"

namespace corvexa::jsonlogic {

struct JsonLogicOperation {
  const char* name;
  JsonLogicEvaluator evaluate;
  int min_operands;  // where fewer leave nothing sensible to compute
};

// nullptr for an operator this evaluator does not know.
const JsonLogicOperation* find_operation(QStringView name);

QJsonValue evaluate_literal(const JsonLogicNode& node, const QJsonValue& data);
QJsonValue evaluate_array(const JsonLogicNode& node, const QJsonValue& data);
QJsonValue evaluate_var(const JsonLogicNode& node, const QJsonValue& data);

}  // namespace corvexa::jsonlogic
