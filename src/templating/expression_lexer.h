#pragma once
// Splits the text of one @!...!@ span into the tokens of the expression
// language; a character that starts no token is a SyntaxError.

#include <QString>
#include <vector>

namespace corvexa::templating {

struct Token {
  enum class Kind { Name, Int, Float, String, Operator, End };
  Kind kind = Kind::End;
  QString text;  // the name, the operator or the decoded string
  qint64 integer = 0;
  double real = 0;
  int position = 0;  // offset in the expression text, for error messages
};

class ExpressionLexer {
public:
  static std::vector<Token> tokens(const QString& expression);

private:
  explicit ExpressionLexer(const QString& expression) : text_(expression) {}
  Token next();
  Token number();
  Token string_literal();
  void escaped_char(QString& out);
  Token operator_token();
  QChar peek(int ahead = 0) const;

  const QString& text_;
  int at_ = 0;
};

}  // namespace corvexa::templating
