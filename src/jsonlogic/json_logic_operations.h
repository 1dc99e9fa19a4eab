#pragma once
// The operators rules may use, each with the function that evaluates it.

#include <QStringView>

#include "jsonlogic/json_logic_node.h"

namespace corvexa::jsonlogic {

struct JsonLogicOperation {
  const char* name;
  JsonLogicEvaluator evaluate;
  int min_operands;  // where fewer leave nothing sensible to compute
  bool second_operand_per_item = false;
};

// nullptr for an operator this evaluator does not know.
const JsonLogicOperation* find_operation(QStringView name);

// Gives an operation node whose operands allow it a faster evaluator (a
// comparison with a literal text or number, "and" and "or" of such
// comparisons); leaves any other node as it is.
void specialise(JsonLogicNode& node);

QJsonValue evaluate_literal(const JsonLogicNode& node, const JsonLogicScope& scope);
QJsonValue evaluate_array(const JsonLogicNode& node, const JsonLogicScope& scope);
QJsonValue evaluate_var(const JsonLogicNode& node, const JsonLogicScope& scope);

}  // namespace corvexa::jsonlogic
