/*
 * Builds a tree of ExpressionNode from expression text by recursive descent. parse() has the lexer
 * split the text, then expression_list() descends through one method per precedence level to
 * atom(), the loosest operators being handled first. The methods share the cursor at_ over
 * tokens_: at_operator() and at_keyword() only look, the accept methods step past a match, and
 * fail() throws a TemplateError for the token under the cursor. current() checks no bounds, so the
 * token list has to finish with an End token, which no method steps past.
 */
#include "templating/expression_parser.h"

#include "templating/builtin_functions.h"
#include "templating/template_error.h"

namespace corvexa::templating {
namespace {

using Kind = ExpressionNode::Kind;

std::unique_ptr<ExpressionNode> make_node(Kind kind, QString name = {}) {
  auto node = std::make_unique<ExpressionNode>();
  node->kind = kind;
  node->name = std::move(name);
  return node;
}

std::unique_ptr<ExpressionNode> make_constant(Value value) {
  auto node = make_node(Kind::Constant);
  node->value = std::move(value);
  return node;
}

// The left side must go in first, because operand order carries the meaning: in a Subscript,
// operands[0] is the container and operands[1] the key.
std::unique_ptr<ExpressionNode> make_pair(Kind kind, QString name,
                                          std::unique_ptr<ExpressionNode> left,
                                          std::unique_ptr<ExpressionNode> right) {
  auto node = make_node(kind, std::move(name));
  node->operands.push_back(std::move(left));
  node->operands.push_back(std::move(right));
  return node;
}

// Words that cannot begin an operand. atom() refuses them with a SyntaxError; without the list, a
// word such as `lambda` would be reported as an undefined name instead.
const char* const KEYWORDS[] = {"and", "or", "not", "if", "else", "in", "is", "lambda", "for"};

}  // namespace

std::unique_ptr<ExpressionNode> ExpressionParser::parse(const QString& expression) {
  ExpressionParser parser(ExpressionLexer::tokens(expression));
  if (parser.current().kind == Token::Kind::End) parser.fail("empty expression");
  Node tree = parser.expression_list();
  // The grammar stops at the first token it cannot use, so leftovers have to be refused here: for
  // `1 2` the tree of 1 is already complete and the 2 is the error.
  if (parser.current().kind != Token::Kind::End) parser.fail("unexpected text");
  return tree;
}

bool ExpressionParser::at_operator(const char* op) const {
  return current().kind == Token::Kind::Operator && current().text == QLatin1StringView(op);
}

bool ExpressionParser::at_keyword(const char* word) const {
  return current().kind == Token::Kind::Name && current().text == QLatin1StringView(word);
}

bool ExpressionParser::accept_operator(const char* op) {
  if (!at_operator(op)) return false;
  ++at_;
  return true;
}

bool ExpressionParser::accept_keyword(const char* word) {
  if (!at_keyword(word)) return false;
  ++at_;
  return true;
}

void ExpressionParser::expect_operator(const char* op) {
  if (!accept_operator(op)) fail(QString("'%1' expected").arg(op));
}

// Reports the token under the cursor, so callers must fail before stepping past the offending one.
// Offsets count from 0 but the message counts from 1: the 2 in `1 2` has offset 2 and is shown as
// position 3.
void ExpressionParser::fail(const QString& what) const {
  const Token& token = current();
  const QString near = token.kind == Token::Kind::End ? "the end" : "'" + token.text + "'";
  throw TemplateError("SyntaxError",
                      QString("%1 at %2 (position %3)").arg(what, near).arg(token.position + 1));
}

// A bare comma list is a tuple, as in Python: `a, b` and `(a, b)`.
ExpressionParser::Node ExpressionParser::expression_list() {
  Node first = conditional();
  if (!at_operator(",")) return first;
  Node tuple = make_node(Kind::Tuple);
  tuple->operands.push_back(std::move(first));
  while (accept_operator(",")) {
    // A comma may be the last thing in the list, which is how `(a,)` becomes a tuple of one while
    // `(a)` stays plain a.
    if (at_operator(")") || current().kind == Token::Kind::End) break;
    tuple->operands.push_back(conditional());
  }
  return tuple;
}

ExpressionParser::Node ExpressionParser::conditional() {
  Node when_true = or_test();
  if (!accept_keyword("if")) return when_true;
  Node condition = or_test();
  if (!accept_keyword("else")) fail("'else' expected");
  Node node = make_node(Kind::Conditional);
  node->operands.push_back(std::move(when_true));
  node->operands.push_back(std::move(condition));
  // Calling itself for the last operand groups to the right: `a if b else c if d else e` means `a
  // if b else (c if d else e)`.
  node->operands.push_back(conditional());
  return node;
}

ExpressionParser::Node ExpressionParser::or_test() {
  Node left = and_test();
  // A lone operand is passed up without a wrapper, while `a or b or c` becomes one Or node with
  // three operands rather than nested pairs.
  if (!at_keyword("or")) return left;
  Node node = make_node(Kind::Or);
  node->operands.push_back(std::move(left));
  while (accept_keyword("or")) node->operands.push_back(and_test());
  return node;
}

ExpressionParser::Node ExpressionParser::and_test() {
  Node left = not_test();
  if (!at_keyword("and")) return left;
  Node node = make_node(Kind::And);
  node->operands.push_back(std::move(left));
  while (accept_keyword("and")) node->operands.push_back(not_test());
  return node;
}

ExpressionParser::Node ExpressionParser::not_test() {
  // The operand of `not` is a whole comparison, so `not a == b` negates the outcome of `a == b`.
  if (!accept_keyword("not")) return comparison();
  Node node = make_node(Kind::Unary, "not");
  node->operands.push_back(not_test());
  return node;
}

// Chained as in Python: `0 <= x < 10` tests both pairs.
ExpressionParser::Node ExpressionParser::comparison() {
  Node first = arithmetic();
  Node node;
  while (true) {
    QString op;
    for (const char* candidate : {"==", "!=", "<=", ">=", "<", ">"})
      if (op.isEmpty() && accept_operator(candidate)) op = candidate;
    if (op.isEmpty() && accept_keyword("in")) op = "in";
    // `not in` is two tokens, so the second is examined before either is consumed. Reading at_ + 1
    // stays within the list because a name is followed at least by the End token.
    if (op.isEmpty() && at_keyword("not") && tokens_[at_ + 1].text == "in") {
      at_ += 2;
      op = "not in";
    }
    if (op.isEmpty()) break;
    if (!node) {
      node = make_node(Kind::Comparison);
      node->operands.push_back(std::move(first));
    }
    // Operators and operands grow together, leaving one operand more than operators: `1 < 2 < 3`
    // holds three operands and two operators.
    node->comparison_operators.push_back(op);
    node->operands.push_back(arithmetic());
  }
  return node ? std::move(node) : std::move(first);
}

ExpressionParser::Node ExpressionParser::arithmetic() {
  Node left = term();
  // Folding in a loop groups to the left: `7 - 2 - 1` becomes (7 - 2) - 1, which is 4, where
  // recursion on the right side would give 6.
  while (at_operator("+") || at_operator("-")) {
    const QString op = tokens_[at_++].text;
    left = make_pair(Kind::Binary, op, std::move(left), term());
  }
  return left;
}

ExpressionParser::Node ExpressionParser::term() {
  Node left = factor();
  while (at_operator("*") || at_operator("/") || at_operator("//") || at_operator("%")) {
    const QString op = tokens_[at_++].text;
    left = make_pair(Kind::Binary, op, std::move(left), factor());
  }
  return left;
}

ExpressionParser::Node ExpressionParser::factor() {
  if (!at_operator("-") && !at_operator("+")) return primary();
  Node node = make_node(Kind::Unary, tokens_[at_++].text);
  node->operands.push_back(factor());
  return node;
}

ExpressionParser::Node ExpressionParser::primary() {
  Node node = atom();
  // Every further key wraps the node built so far, so in `data["a"][0]` the inner Subscript is the
  // container of the outer one.
  while (accept_operator("[")) {
    Node key = expression_list();
    expect_operator("]");
    node = make_pair(Kind::Subscript, {}, std::move(node), std::move(key));
  }
  return node;
}

ExpressionParser::Node ExpressionParser::atom() {
  const Token token = current();
  switch (token.kind) {
    case Token::Kind::Int: ++at_; return make_constant(Value(token.integer));
    case Token::Kind::Float: ++at_; return make_constant(Value(token.real));
    case Token::Kind::String: {
      QString text;  // adjacent literals join, as in Python
      while (current().kind == Token::Kind::String) text += tokens_[at_++].text;
      return make_constant(Value(text));
    }
    case Token::Kind::Operator:
      if (accept_operator("(")) return parenthesised();
      fail("expression expected");
    case Token::Kind::End: fail("expression expected");
    case Token::Kind::Name: break;
  }
  // Checked before the cursor moves, so that fail() names the keyword itself.
  for (const char* keyword : KEYWORDS)
    if (token.text == QLatin1StringView(keyword)) fail("expression expected");
  ++at_;
  if (token.text == "data") return make_node(Kind::Data);
  if (token.text == "True") return make_constant(Value(true));
  if (token.text == "False") return make_constant(Value(false));
  if (token.text == "None") return make_constant(Value());
  // Names are resolved while parsing, so an unknown one is an error even in a branch that
  // evaluation would skip. A function name has to be followed by `(`; it is not a value by itself.
  if (BuiltinFunctions::exists(token.text)) {
    expect_operator("(");
    return call(token.text);
  }
  throw TemplateError("NameError", QString("name '%1' is not defined").arg(token.text));
}

ExpressionParser::Node ExpressionParser::parenthesised() {
  if (accept_operator(")")) return make_constant(Value::tuple({}));
  Node inner = expression_list();
  expect_operator(")");
  return inner;
}

ExpressionParser::Node ExpressionParser::call(const QString& function) {
  Node node = make_node(Kind::Call, function);
  while (!accept_operator(")")) {
    node->operands.push_back(conditional());
    // After an argument comes `)` or a comma, and the loop test then lets `f(a,)` end after the
    // comma. The number of arguments is not checked here.
    if (!at_operator(")")) expect_operator(",");
  }
  return node;
}

}  // namespace corvexa::templating
