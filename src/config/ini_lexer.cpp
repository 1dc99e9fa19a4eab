/*
 * Colours INI text line by line, with one state carried between lines that tells whether a key's
 * value is still open. style_line() tests for blank, comment, continuation, section and key in
 * that order, and each test counts on the earlier ones having failed. The style numbers double as
 * the states.
 */
#include "config/ini_lexer.h"

namespace corvexa::config {

namespace {

// `to` is excluded, so an empty range writes nothing: for "key=" the value would start at 4, the
// line's size.
void fill(QVector<int>& styles, int from, int to, int style) {
  for (int i = from; i < to; ++i) styles[i] = style;
}

}  // namespace

IniLexer::IniLexer(QObject* parent) : LineLexer(parent) {}

const char* IniLexer::language() const { return "INI"; }

QString IniLexer::description(int style) const {
  switch (style) {
    case DEFAULT: return QStringLiteral("Default");
    case COMMENT: return QStringLiteral("Comment");
    case SECTION: return QStringLiteral("Section");
    case KEY: return QStringLiteral("Key");
    case DELIMITER: return QStringLiteral("Delimiter");
    case VALUE: return QStringLiteral("Value");
    case ERROR: return QStringLiteral("Error");
    default: return QString();
  }
}

// A line end styled VALUE means a key's value is open, so an indented line
// that follows continues it (blank lines inside it included).
int IniLexer::style_line(const QString& line, int state, QVector<int>& styles) const {
  const bool in_value = state == VALUE;
  const QString trimmed = line.trimmed();
  if (trimmed.isEmpty()) {
    fill(styles, 0, int(line.size()), in_value ? VALUE : DEFAULT);
    return in_value ? VALUE : DEFAULT;
  }
  // Looked up in the untrimmed line, because `styles` is indexed by its positions.
  const int first = int(line.indexOf(trimmed.at(0)));
  if (trimmed.startsWith('#') || trimmed.startsWith(';')) {
    // The reader skips comments without closing an open value.
    fill(styles, first, int(line.size()), COMMENT);
    return in_value ? VALUE : COMMENT;
  }
  // Comes before the section and key tests: after "a = 1" an indented "[b]" is more of the value,
  // while at column 0 it opens a section.
  if (in_value && first > 0) {
    fill(styles, first, int(line.size()), VALUE);
    return VALUE;
  }
  if (trimmed.startsWith('[')) {
    const int close = int(line.indexOf(']', first));
    if (close < 0) {
      fill(styles, first, int(line.size()), ERROR);
      // Closes an open value, so an indented line below is judged afresh instead of continuing it.
      return ERROR;
    }
    fill(styles, first, close + 1, SECTION);
    return SECTION;
  }
  // The first delimiter wins: in "url = a:b" it is the "=" at 4, the key covers 0 to 2, the value
  // starts at 6 and the later ":" belongs to it.
  int delimiter = -1;
  for (int i = first; i < line.size() && delimiter < 0; ++i) {
    if (line[i] == '=' || line[i] == ':') delimiter = i;
  }
  if (delimiter < 0) {
    fill(styles, first, int(line.size()), ERROR);
    return ERROR;
  }
  int key_end = delimiter;
  while (key_end > first && line[key_end - 1].isSpace()) --key_end;
  fill(styles, first, key_end, KEY);
  styles[delimiter] = DELIMITER;
  int value = delimiter + 1;
  while (value < line.size() && line[value].isSpace()) ++value;
  fill(styles, value, int(line.size()), VALUE);
  // Returned for an empty value too, so "key =" can take its text from indented lines below.
  return VALUE;
}

QColor IniLexer::style_colour(int style, bool dark) const {
  switch (style) {
    case COMMENT: return dark ? QColor(120, 160, 120) : QColor(0, 128, 0);
    case SECTION: return dark ? QColor(110, 170, 255) : QColor(0, 60, 170);
    case KEY: return dark ? QColor(220, 180, 110) : QColor(140, 70, 0);
    case DELIMITER: return dark ? QColor(200, 200, 200) : QColor(90, 90, 90);
    case VALUE: return dark ? QColor(150, 220, 220) : QColor(0, 110, 110);
    case ERROR: return dark ? QColor(255, 110, 110) : QColor(200, 0, 0);
    default: return QColor();
  }
}

bool IniLexer::style_bold(int style) const { return style == SECTION; }

}  // namespace corvexa::config
