/*
 * Sets up a Scintilla editor whose look depends on an optional lexer. With a lexer, fonts belong
 * to its styles; without one, font and colours are set on the editor itself. Changing the lexer
 * therefore means applying the text font, margin font, margin colours and margin width again, in
 * that order after setLexer().
 */
#include "config/config_text_editor.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

#include "widgets/fonts.h"

namespace corvexa::config {

ConfigTextEditor::ConfigTextEditor(QWidget* parent)
    : QsciScintilla(parent), text_font_(default_font_mono()) {
  setUtf8(true);
  setFont(text_font_);
  setWrapMode(WrapNone);
  setMarginType(LINE_NUMBER_MARGIN, NumberMargin);
  setMarginLineNumbers(LINE_NUMBER_MARGIN, true);
  for (int margin = 1; margin < 5; ++margin) setMarginWidth(margin, 0);
  setMarginsFont(line_number_font());
  apply_margin_colours();
  fit_line_number_margin();
  // Typing or deleting lines changes the digits needed, so the width follows the line count.
  connect(this, &QsciScintilla::linesChanged, this, &ConfigTextEditor::fit_line_number_margin);
}

QFont ConfigTextEditor::line_number_font() const {
  QFont font = default_font_mono();
  // pointSize() is -1 for a font sized in pixels, and the lower bound keeps the size valid.
  font.setPointSize(qMax(1, font.pointSize() - 1));
  return font;
}

void ConfigTextEditor::set_highlighting(Highlighting highlighting) {
  QsciLexer* previous = lexer_;
  highlighting_ = highlighting;
  lexer_ = make_lexer(highlighting, this);
  setLexer(lexer_);
  if (!lexer_) {
    setPaper(QApplication::palette().color(QPalette::Base));
    setColor(QApplication::palette().color(QPalette::Text));
  }
  // The old lexer may go only now that setLexer() has detached the editor from it.
  delete previous;
  apply_text_font();
  // Choosing a lexer resets the margins' look.
  setMarginsFont(line_number_font());
  apply_margin_colours();
  fit_line_number_margin();
}

void ConfigTextEditor::set_text_font(const QFont& font) {
  text_font_ = font;
  apply_text_font();
}

void ConfigTextEditor::apply_text_font() {
  if (!lexer_) {
    setFont(text_font_);
    return;
  }
  // Style numbers are tried from 0 up to the first without a description. Boldness comes from the
  // style's default font, so repeated calls do not lose it.
  for (int style = 0; !lexer_->description(style).isEmpty(); ++style) {
    QFont font = text_font_;
    font.setBold(lexer_->defaultFont(style).bold());
    lexer_->setFont(font, style);
  }
}

void ConfigTextEditor::show_text(const QString& text) {
  setText(text);
  fit_line_number_margin();
}

void ConfigTextEditor::clear_editor(Highlighting highlighting) {
  clear();
  set_highlighting(highlighting);
}

void ConfigTextEditor::fit_line_number_margin() {
  // 120 lines give 3 + 1 digits, so the width of "9999" is measured.
  const int digits = int(QString::number(qMax(1, lines())).size()) + 1;
  const QFontMetrics metrics(line_number_font());
  setMarginWidth(LINE_NUMBER_MARGIN,
                 metrics.horizontalAdvance(QString(digits, QLatin1Char('9'))) + MARGIN_PADDING);
}

void ConfigTextEditor::apply_margin_colours() {
  const QPalette palette = QApplication::palette();
  setMarginsForegroundColor(palette.color(QPalette::Text));
  setMarginsBackgroundColor(palette.color(QPalette::AlternateBase));
}

}  // namespace corvexa::config
