/*
 * Splits the text of an expression into tokens for names, numbers, strings and operators, closing
 * the list with an End token. tokens() drives a single lexer whose position at_ moves forward as
 * next() looks at the first character and hands over to the matching reader. Each reader starts at
 * its token's first character and leaves at_ just behind its last. Malformed input stops the run
 * with a TemplateError.
 */
#include "templating/expression_lexer.h"

#include "templating/template_error.h"

namespace corvexa::templating {
namespace {

bool starts_name(QChar c) { return c.isLetter() || c == '_'; }

TemplateError syntax_error(const QString& what, int position) {
  // Positions are kept from 0 in the tokens but reported from 1.
  return TemplateError("SyntaxError", QString("%1 at position %2").arg(what).arg(position + 1));
}

}  // namespace

std::vector<Token> ExpressionLexer::tokens(const QString& expression) {
  ExpressionLexer lexer(expression);
  std::vector<Token> out;
  do {
    out.push_back(lexer.next());
  } while (out.back().kind != Token::Kind::End);
  return out;
}

QChar ExpressionLexer::peek(int ahead) const {
  // Past the end a null character comes back, which is no space, letter or digit, so the scanning
  // loops stop there without their own bounds checks.
  return at_ + ahead < text_.size() ? text_[at_ + ahead] : QChar();
}

Token ExpressionLexer::next() {
  while (peek().isSpace()) ++at_;
  if (at_ >= text_.size()) return Token{Token::Kind::End, {}, 0, 0, at_};
  const QChar c = peek();
  // ".5" is a number, but a dot without a digit behind it falls through to operator_token, which
  // refuses it.
  if (c.isDigit() || (c == '.' && peek(1).isDigit())) return number();
  if (c == '"' || c == '\'') return string_literal();
  if (starts_name(c)) {
    const int start = at_;
    while (starts_name(peek()) || peek().isDigit()) ++at_;
    return Token{Token::Kind::Name, text_.mid(start, at_ - start), 0, 0, start};
  }
  return operator_token();
}

Token ExpressionLexer::number() {
  const int start = at_;
  if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
    at_ += 2;
    while (peek().isDigit() || QString("abcdefABCDEF").contains(peek())) ++at_;
    bool ok = false;
    const qint64 value = text_.mid(start + 2, at_ - start - 2).toLongLong(&ok, 16);
    // Reached for "0x" without digits and for values beyond the qint64 range.
    if (!ok) throw syntax_error("invalid hexadecimal literal", start);
    return Token{Token::Kind::Int, text_.mid(start, at_ - start), value, 0, start};
  }
  bool is_float = false;
  auto digits = [&] {
    while (peek().isDigit() || (peek() == '_' && peek(1).isDigit())) ++at_;
  };
  digits();
  if (peek() == '.') {
    is_float = true;
    ++at_;
    digits();
  }
  // The exponent is taken only when a digit follows, directly or after a sign.
  if ((peek() == 'e' || peek() == 'E') &&
      (peek(1).isDigit() || ((peek(1) == '+' || peek(1) == '-') && peek(2).isDigit()))) {
    is_float = true;
    // Skips the "e" and the character after it, be that a sign or the first digit: "1e-5" leaves
    // "5" for digits(), and so does "1e15".
    at_ += 2;
    digits();
  }
  // Catches what the steps above left over, such as "12abc", "1_" or "2e", instead of splitting it
  // into a number and a name.
  if (starts_name(peek())) throw syntax_error("invalid decimal literal", start);
  const QString literal = text_.mid(start, at_ - start).remove('_');
  Token token{is_float ? Token::Kind::Float : Token::Kind::Int, literal, 0, 0, start};
  bool ok = false;
  if (is_float) {
    token.real = literal.toDouble(&ok);
  } else {
    token.integer = literal.toLongLong(&ok);
    if (!ok) throw TemplateError("OverflowError", "integer literal too large");
  }
  return token;
}

Token ExpressionLexer::string_literal() {
  const int start = at_;
  const QChar quote = peek();
  ++at_;
  QString out;
  while (true) {
    if (at_ >= text_.size()) throw syntax_error("unterminated string literal", start);
    const QChar c = text_[at_++];
    if (c == quote) break;
    // at_ already stands behind the backslash, where escaped_char expects it; an escaped quote is
    // consumed there and so does not end the string.
    if (c == '\\')
      escaped_char(out);
    else
      out += c;
  }
  return Token{Token::Kind::String, out, 0, 0, start};
}

// Python's escapes; an unknown one keeps its backslash, as Python does.
void ExpressionLexer::escaped_char(QString& out) {
  const QChar c = peek();
  if (c.isNull()) throw syntax_error("unterminated string literal", at_);
  ++at_;
  auto hex = [&](int count) {
    bool ok = false;
    const uint code = text_.mid(at_, count).toUInt(&ok, 16);
    // Near the end of the text mid() returns fewer characters, which could still parse, so the
    // length is checked as well.
    if (!ok || at_ + count > text_.size()) throw syntax_error("truncated \\x or \\u escape", at_);
    at_ += count;
    out += QChar(char16_t(code));
  };
  switch (c.unicode()) {
    case 'n': out += '\n'; break;
    case 't': out += '\t'; break;
    case 'r': out += '\r'; break;
    case '0': out += QChar(0); break;
    case '\\': out += '\\'; break;
    case '\'': out += '\''; break;
    case '"': out += '"'; break;
    case 'x': hex(2); break;
    case 'u': hex(4); break;
    default: out += '\\'; out += c;
  }
}

Token ExpressionLexer::operator_token() {
  // The two-character operators must come first, since the first match wins: otherwise "<=" would
  // be read as "<" and then fail on "=", which is no operator alone.
  static const char* const OPERATORS[] = {"//", "==", "!=", "<=", ">=", "(", ")", "[", "]",
                                          ",",  "+",  "-",  "*",  "/",  "%", "<", ">"};
  for (const char* op : OPERATORS) {
    const QLatin1StringView view(op);
    if (QStringView(text_).mid(at_).startsWith(view)) {
      const int start = at_;
      at_ += int(view.size());
      return Token{Token::Kind::Operator, QString(view), 0, 0, start};
    }
  }
  throw syntax_error(QString("invalid character '%1'").arg(peek()), at_);
}

}  // namespace corvexa::templating
