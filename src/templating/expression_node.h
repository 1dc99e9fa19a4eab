#pragma once
// One node of a compiled expression tree: what it does (kind), the operator
// or name it applies and its operands, evaluated depth first.

#include <QString>
#include <memory>
#include <vector>

#include "templating/value.h"

namespace corvexa::templating {

struct ExpressionNode {
  enum class Kind {
    Constant,    // value
    Data,        // the name `data`
    Subscript,   // operands[0][operands[1]]
    Call,        // name(operands...)
    Unary,       // name is "-", "+" or "not"
    Binary,      // name is "+", "-", "*", "/", "//" or "%"
    Comparison,  // operands[0] ops[0] operands[1] ops[1] ...
    And,         // short-circuit over operands
    Or,
    Conditional,  // operands[0] if operands[1] else operands[2]
    Tuple,
  };
  Kind kind = Kind::Constant;
  QString name;
  std::vector<QString> comparison_operators;
  Value value;
  std::vector<std::unique_ptr<ExpressionNode>> operands;
};

}  // namespace corvexa::templating
