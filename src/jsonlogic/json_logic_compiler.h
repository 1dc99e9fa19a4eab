#pragma once
// Turns a rule's JSON into a tree of nodes whose operators are already
// resolved, so applying the rule does no lookup of operator names.

#include <QJsonValue>

#include "jsonlogic/json_logic_node.h"
#include "jsonlogic/json_logic_shared_paths.h"

namespace corvexa::jsonlogic {

// Throws JsonLogicError for an unknown operator or a malformed operation.
JsonLogicNode compile_node(const QJsonValue& rule);

// A whole rule: its tree and the tree of the message paths its "var"s share.
struct CompiledRule {
  JsonLogicNode root;
  SharedPathTree paths;
};

// Throws as compile_node does.
CompiledRule compile_rule(const QJsonValue& rule);

}  // namespace corvexa::jsonlogic
