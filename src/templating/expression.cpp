/*
 * Evaluates a parsed expression by walking its tree recursively against one data value. Leaves
 * give a constant or the data itself; inner nodes evaluate their operands and leave the
 * arithmetic, comparing and function calls to the operator and builtin classes. The tree is never
 * changed, so one compiled expression can serve many messages. Errors thrown below pass straight
 * through to the caller of evaluate().
 */
#include "templating/expression.h"

#include "templating/builtin_functions.h"
#include "templating/expression_parser.h"
#include "templating/value_operators.h"

namespace corvexa::templating {

using Kind = ExpressionNode::Kind;

Expression Expression::compile(const QString& text) {
  return Expression(ExpressionParser::parse(text));
}

Value Expression::evaluate(const Value& data) const { return evaluate_node(*root_, data); }

Value Expression::evaluate_node(const ExpressionNode& node, const Value& data) {
  const auto& operands = node.operands;
  switch (node.kind) {
    case Kind::Constant: return node.value;
    case Kind::Data: return data;
    case Kind::Subscript:
      return ValueOperators::subscript(evaluate_node(*operands[0], data),
                                       evaluate_node(*operands[1], data));
    case Kind::Call: return evaluate_call(node, data);
    case Kind::Unary: {
      const Value operand = evaluate_node(*operands[0], data);
      if (node.name == "not") return !operand.truthy();
      return node.name == "-" ? ValueOperators::negate(operand) : ValueOperators::plus(operand);
    }
    case Kind::Binary:
      return ValueOperators::binary(node.name, evaluate_node(*operands[0], data),
                                    evaluate_node(*operands[1], data));
    case Kind::Comparison: return evaluate_comparison(node, data);
    case Kind::And:
    case Kind::Or: {
      // Python's and/or give back the deciding operand, not a bool.
      Value result;
      for (const auto& operand : operands) {
        result = evaluate_node(*operand, data);
        // Or stops at the first truthy operand, And at the first falsy one, and later operands are
        // not evaluated. If none decides, the last is the result: 0 or "" gives "".
        if (result.truthy() == (node.kind == Kind::Or)) break;
      }
      return result;
    }
    case Kind::Conditional:
      // Operands stand in source order, "value if condition else other", so the condition is
      // number 1. Only the chosen branch is evaluated, so a failing lookup in the other does no
      // harm.
      return evaluate_node(*operands[1], data).truthy() ? evaluate_node(*operands[0], data)
                                                        : evaluate_node(*operands[2], data);
    case Kind::Tuple: {
      Value::Tuple items;
      items.reserve(operands.size());
      for (const auto& operand : operands) items.push_back(evaluate_node(*operand, data));
      return Value::tuple(std::move(items));
    }
  }
  return {};
}

// Handles chains, with one more operand than operators. In 1 < 3 < 2 the first pair holds, 3 moves
// to the left and 3 < 2 ends it with false. Each middle operand is evaluated once, and those after
// a failed pair not at all.
Value Expression::evaluate_comparison(const ExpressionNode& node, const Value& data) {
  Value left = evaluate_node(*node.operands[0], data);
  for (size_t i = 0; i < node.comparison_operators.size(); ++i) {
    Value right = evaluate_node(*node.operands[i + 1], data);
    if (!ValueOperators::compare(node.comparison_operators[i], left, right)) return false;
    left = std::move(right);
  }
  return true;
}

Value Expression::evaluate_call(const ExpressionNode& node, const Value& data) {
  Value::Tuple arguments;
  arguments.reserve(node.operands.size());
  for (const auto& operand : node.operands) arguments.push_back(evaluate_node(*operand, data));
  return BuiltinFunctions::call(node.name, arguments);
}

}  // namespace corvexa::templating
