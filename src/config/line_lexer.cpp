#include "config/line_lexer.h"

#include <QApplication>
#include <QPalette>

#include "widgets/fonts.h"

namespace corvexa::config {

namespace {

// UTF-8 length of the QChar at i (a surrogate pair counts once, on its first half).
int utf8_length(const QString& text, int i) {
  const char16_t c = text.at(i).unicode();
  if (QChar::isHighSurrogate(c)) return 4;
  if (QChar::isLowSurrogate(c)) return 0;
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  return 3;
}

}  // namespace

LineLexer::LineLexer(QObject* parent) : QsciLexerCustom(parent) {}

void LineLexer::styleText(int start, int end) {
  QsciScintilla* sci = editor();
  if (!sci || end <= start) return;
  const long first_line = sci->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start);
  const int from = int(sci->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, first_line));
  int state = from > 0 ? int(sci->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, from - 1)) : 0;
  const QByteArray bytes = sci->bytes(from, end);
  // bytes() adds a terminating zero that is not part of the text.
  const qsizetype length = qMin<qsizetype>(bytes.size(), end - from);
  startStyling(from);
  qsizetype line_start = 0;
  while (line_start < length) {
    qsizetype line_end = bytes.indexOf('\n', line_start);
    if (line_end < 0 || line_end >= length)
      line_end = length;
    else
      ++line_end;  // the line end belongs to its line
    style_one_line(bytes.mid(line_start, line_end - line_start), state);
    line_start = line_end;
  }
}

void LineLexer::style_one_line(const QByteArray& bytes, int& state) {
  qsizetype body = bytes.size();
  while (body > 0 && (bytes[body - 1] == '\n' || bytes[body - 1] == '\r')) --body;
  const QString line = QString::fromUtf8(bytes.constData(), body);
  QVector<int> styles(line.size(), 0);
  const int end_state = style_line(line, state, styles);
  int total = 0;
  for (int i = 0; i < line.size(); ++i) total += utf8_length(line, i);
  if (total != body) {
    // Bytes that are not UTF-8 decode to replacement characters of another
    // length; the line is left plain rather than styled out of step.
    setStyling(int(body), 0);
  } else {
    int i = 0;
    while (i < line.size()) {
      int run = 0;
      const int style = styles[i];
      while (i < line.size() && styles[i] == style) run += utf8_length(line, i++);
      setStyling(run, style);
    }
  }
  if (bytes.size() > body) setStyling(int(bytes.size() - body), end_state);
  // A partial last line keeps its start state: it is restyled whole next time.
  if (bytes.size() > body) state = end_state;
}

bool LineLexer::style_bold(int) const { return false; }

bool LineLexer::dark_background() {
  return QApplication::palette().color(QPalette::Base).lightness() < 128;
}

QColor LineLexer::defaultColor(int style) const {
  const QColor colour = style_colour(style, dark_background());
  return colour.isValid() ? colour : QApplication::palette().color(QPalette::Text);
}

QColor LineLexer::defaultPaper(int) const { return QApplication::palette().color(QPalette::Base); }

QFont LineLexer::defaultFont(int style) const {
  QFont font = default_font_mono();
  font.setBold(style_bold(style));
  return font;
}

}  // namespace corvexa::config
