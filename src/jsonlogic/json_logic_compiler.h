#pragma once
// Turns a rule's JSON into a tree of nodes whose operators are already
// resolved, so applying the rule does no lookup of operator names.

#include <QJsonValue>

#include "jsonlogic/json_logic_node.h"

namespace corvexa::jsonlogic {

// Throws JsonLogicError for an unknown operator or a malformed operation.
JsonLogicNode compile_node(const QJsonValue& rule);

}  // namespace corvexa::jsonlogic
