#pragma once
// Recursive-descent parser of the expression language, with Python's
// precedence: conditional, or, and, not, comparisons, + -, * / // %, unary.

#include <memory>
#include <vector>

#include "templating/expression_lexer.h"
#include "templating/expression_node.h"

namespace corvexa::templating {

class ExpressionParser {
public:
  // Throws TemplateError (SyntaxError, NameError) for text that is no expression.
  static std::unique_ptr<ExpressionNode> parse(const QString& expression);

private:
  using Node = std::unique_ptr<ExpressionNode>;
  explicit ExpressionParser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  Node expression_list();
  Node conditional();
  Node or_test();
  Node and_test();
  Node not_test();
  Node comparison();
  Node arithmetic();
  Node term();
  Node factor();
  Node primary();
  Node atom();
  Node parenthesised();
  Node call(const QString& function);

  const Token& current() const { return tokens_[at_]; }
  bool at_operator(const char* op) const;
  bool at_keyword(const char* word) const;
  bool accept_operator(const char* op);
  bool accept_keyword(const char* word);
  void expect_operator(const char* op);
  [[noreturn]] void fail(const QString& what) const;

  std::vector<Token> tokens_;
  size_t at_ = 0;
};

}  // namespace corvexa::templating
