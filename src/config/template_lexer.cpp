/*
 * Styles template text one line at a time, character by character. The state returned for a line
 * is what the next line starts from, which lets an expression run over several lines. The colour
 * and weight of each style are looked up separately.
 */
#include "config/template_lexer.h"

namespace corvexa::config {

TemplateLexer::TemplateLexer(QObject* parent) : LineLexer(parent) {}

const char* TemplateLexer::language() const { return "Template"; }

QString TemplateLexer::description(int style) const {
  switch (style) {
    case DEFAULT: return QStringLiteral("Default");
    case DELIMITER: return QStringLiteral("Delimiter");
    case EXPRESSION: return QStringLiteral("Expression");
    case STRING: return QStringLiteral("String");
    default: return QString();
  }
}

// A line end styled EXPRESSION means an expression is still open.
int TemplateLexer::style_line(const QString& line, int state, QVector<int>& styles) const {
  // Only the open expression is carried over; an open quote is not, so a string left unclosed
  // resumes as EXPRESSION on the next line.
  bool inside = state == EXPRESSION;
  QChar quote;  // the open string's quote inside an expression, if any
  int i = 0;
  while (i < line.size()) {
    if (!inside) {
      // At the last character mid() yields one character and cannot match, so styles[i + 1] stays
      // within the line. For "a @!x!@", positions 2-3 and 5-6 become DELIMITER and 4 EXPRESSION.
      if (line.mid(i, 2) == QLatin1String("@!")) {
        styles[i] = styles[i + 1] = DELIMITER;
        inside = true;
        i += 2;
      } else {
        styles[i++] = DEFAULT;
      }
    } else if (!quote.isNull()) {
      styles[i] = STRING;
      // A backslash takes the next character with it, so an escaped quote does not end the string.
      // Strings are tested before "!@", so that mark inside quotes does not close the expression.
      if (line[i] == '\\' && i + 1 < line.size())
        styles[++i] = STRING;
      else if (line[i] == quote)
        quote = QChar();
      ++i;
    } else if (line.mid(i, 2) == QLatin1String("!@")) {
      styles[i] = styles[i + 1] = DELIMITER;
      inside = false;
      i += 2;
    } else if (line[i] == '"' || line[i] == '\'') {
      quote = line[i];
      styles[i++] = STRING;
    } else {
      styles[i++] = EXPRESSION;
    }
  }
  return inside ? EXPRESSION : DEFAULT;
}

QColor TemplateLexer::style_colour(int style, bool dark) const {
  switch (style) {
    case DELIMITER: return dark ? QColor(255, 150, 80) : QColor(200, 80, 0);
    case EXPRESSION: return dark ? QColor(110, 170, 255) : QColor(0, 60, 170);
    case STRING: return dark ? QColor(150, 220, 150) : QColor(0, 120, 0);
    default: return QColor();
  }
}

bool TemplateLexer::style_bold(int style) const { return style == DELIMITER; }

}  // namespace corvexa::config
