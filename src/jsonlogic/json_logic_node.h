#pragma once
// One node of a compiled rule: a literal value, an array of nodes or an
// operation whose function was chosen when the rule was compiled.

#include <QJsonValue>
#include <optional>
#include <vector>

#include "jsonlogic/json_logic_var_path.h"

namespace corvexa::jsonlogic {

struct JsonLogicNode;

// Evaluates `node` against `data`, the message or, inside map, filter and the
// like, the current item.
using JsonLogicEvaluator = QJsonValue (*)(const JsonLogicNode& node, const QJsonValue& data);

struct JsonLogicNode {
  JsonLogicEvaluator evaluate = nullptr;
  QJsonValue literal;                 // the value of a literal node
  std::vector<JsonLogicNode> args;    // operands, or the items of an array node
  std::optional<VarPath> fixed_path;  // a "var" whose path is written in the rule

  QJsonValue operator()(const QJsonValue& data) const { return evaluate(*this, data); }
};

}  // namespace corvexa::jsonlogic
