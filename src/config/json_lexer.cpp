/*
 * Cuts each line into JSON tokens from left to right and colours them, keeping no state between
 * lines, so nesting and missing brackets or commas go unnoticed. style_line() tries string,
 * punctuation, number and word in turn at `i`; each branch moves `i` forward or leaves the loop,
 * which is what ends it. Lookahead stops at the line's end, so a key with its colon on the next
 * line is coloured as a string.
 */
#include "config/json_lexer.h"

#include <QRegularExpression>

namespace corvexa::config {

namespace {

void fill(QVector<int>& styles, int from, int to, int style) {
  for (int i = from; i < to; ++i) styles[i] = style;
}

// End (one past the closing quote) of the string starting at `from`, or -1
// when the line ends first: JSON strings never span lines.
int string_end(const QString& line, int from) {
  for (int i = from + 1; i < line.size(); ++i) {
    // The character after a backslash is skipped: in "a\"b", outer quotes included, the quote at 3
    // is passed over and the result is 6. A backslash at the very end steps past the line and
    // gives -1.
    if (line[i] == '\\')
      ++i;
    else if (line[i] == '"')
      return i + 1;
  }
  return -1;
}

bool followed_by_colon(const QString& line, int from) {
  while (from < line.size() && line[from].isSpace()) ++from;
  return from < line.size() && line[from] == ':';
}

}  // namespace

JsonLexer::JsonLexer(QObject* parent) : LineLexer(parent) {}

const char* JsonLexer::language() const { return "JSON"; }

QString JsonLexer::description(int style) const {
  switch (style) {
    case DEFAULT: return QStringLiteral("Default");
    case KEY: return QStringLiteral("Key");
    case STRING: return QStringLiteral("String");
    case NUMBER: return QStringLiteral("Number");
    case KEYWORD: return QStringLiteral("Keyword");
    case OPERATOR: return QStringLiteral("Operator");
    case ERROR: return QStringLiteral("Error");
    default: return QString();
  }
}

int JsonLexer::style_line(const QString& line, int, QVector<int>& styles) const {
  // Both patterns may match just the start of a run and leave the rest to the next round: "1.x"
  // gives the number "1", then "." and "x" as errors.
  static const QRegularExpression number(
      QStringLiteral(R"(-?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?)"));
  static const QRegularExpression word(QStringLiteral(R"([A-Za-z_]\w*)"));
  int i = 0;
  while (i < line.size()) {
    const QChar c = line[i];
    if (c.isSpace()) {
      ++i;
    } else if (c == '"') {
      const int end = string_end(line, i);
      if (end < 0) {
        // Nothing after an unclosed quote can be told apart, so the rest of the line becomes one
        // error.
        fill(styles, i, int(line.size()), ERROR);
        break;
      }
      fill(styles, i, end, followed_by_colon(line, end) ? KEY : STRING);
      i = end;
    } else if (QStringLiteral("{}[],:").contains(c)) {
      styles[i++] = OPERATOR;
    } else if (const auto m = number.match(line, i, QRegularExpression::NormalMatch,
                                           QRegularExpression::AnchorAtOffsetMatchOption);
               m.hasMatch()) {
      // The match is anchored at `i`; otherwise a number further on would match and this fill
      // would colour all that lies before it.
      fill(styles, i, int(m.capturedEnd()), NUMBER);
      i = int(m.capturedEnd());
    } else if (const auto w = word.match(line, i, QRegularExpression::NormalMatch,
                                         QRegularExpression::AnchorAtOffsetMatchOption);
               w.hasMatch()) {
      const QString text = w.captured();
      // Whole words are compared and case counts, so "True" and "nullable" are errors.
      const bool keyword = text == "true" || text == "false" || text == "null";
      fill(styles, i, int(w.capturedEnd()), keyword ? KEYWORD : ERROR);
      i = int(w.capturedEnd());
    } else {
      styles[i++] = ERROR;
    }
  }
  // The same state at each line's end, so an edit in one line does not change the colours of the
  // next.
  return DEFAULT;
}

QColor JsonLexer::style_colour(int style, bool dark) const {
  switch (style) {
    case KEY: return dark ? QColor(110, 170, 255) : QColor(0, 60, 170);
    case STRING: return dark ? QColor(150, 220, 150) : QColor(0, 120, 0);
    case NUMBER: return dark ? QColor(230, 170, 100) : QColor(170, 80, 0);
    case KEYWORD: return dark ? QColor(210, 140, 230) : QColor(130, 0, 150);
    case OPERATOR: return dark ? QColor(200, 200, 200) : QColor(90, 90, 90);
    case ERROR: return dark ? QColor(255, 110, 110) : QColor(200, 0, 0);
    default: return QColor();
  }
}

}  // namespace corvexa::config
