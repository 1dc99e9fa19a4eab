#pragma once
// One node of a compiled rule: a literal value, an array of nodes or an
// operation whose function was chosen when the rule was compiled.

#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

#include "jsonlogic/json_logic_var_path.h"

namespace corvexa::jsonlogic {

struct JsonLogicNode;
class SharedPathValues;

// What a node is evaluated against: the message or, inside map, filter and the
// like, the current item. Only the message has shared path values; an item's
// paths are looked up on their own.
struct JsonLogicScope {
  const QJsonValue& data;
  SharedPathValues* shared_paths = nullptr;
};

using JsonLogicEvaluator = QJsonValue (*)(const JsonLogicNode& node, const JsonLogicScope& scope);
using JsonLogicTest = bool (*)(const JsonLogicNode& node, const JsonLogicScope& scope);

struct JsonLogicNode {
  JsonLogicEvaluator evaluate = nullptr;
  // For an operation whose value is always true or false: that value,
  // without a QJsonValue made for it; nullptr for any other node.
  JsonLogicTest test = nullptr;
  QJsonValue literal;                 // the value of a literal node
  std::vector<JsonLogicNode> args;    // operands, or the items of an array node
  std::optional<VarPath> fixed_path;  // a "var" whose path is written in the rule
  // Where the message's fixed path ends in the rule's tree of shared paths;
  // -1 for a "var" applied to items or with a computed path.
  int shared_path = -1;
  // map, filter and the like apply their second operand to each item.
  bool second_operand_per_item = false;
  // A literal string's text and a literal string's or number's number, worked
  // out once so that comparing against them builds nothing per message.
  bool is_text_constant = false;
  bool is_number_constant = false;
  QString text;
  double number = 0;

  QJsonValue operator()(const JsonLogicScope& scope) const { return evaluate(*this, scope); }
};

}  // namespace corvexa::jsonlogic
