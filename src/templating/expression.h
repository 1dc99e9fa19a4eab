#pragma once
// One compiled @!...!@ expression: parsed once into a tree, then evaluated
// against many event messages bound to the name `data`.

#include <QString>
#include <memory>

#include "templating/expression_node.h"
#include "templating/value.h"

namespace corvexa::templating {

class Expression {
public:
  // Throws TemplateError (SyntaxError, NameError) when the text is no expression.
  static Expression compile(const QString& text);
  // Throws TemplateError (KeyError, TypeError, ...) when evaluation fails.
  Value evaluate(const Value& data) const;

private:
  explicit Expression(std::shared_ptr<const ExpressionNode> root) : root_(std::move(root)) {}
  static Value evaluate_node(const ExpressionNode& node, const Value& data);
  static Value evaluate_comparison(const ExpressionNode& node, const Value& data);
  static Value evaluate_call(const ExpressionNode& node, const Value& data);

  // Shared so that copies of a parsed template share one tree.
  std::shared_ptr<const ExpressionNode> root_;
};

}  // namespace corvexa::templating
