#pragma once
// The text editor of the expert editor, the log viewer and the event-bus text
// view: line numbers in a margin sized to the text, a chosen colouring, and
// monospaced text. Event-loop thread only.

#include <QFont>

#include "config/highlighting.h"
#include "config/scintilla_headers.h"

namespace corvexa::config {

class ConfigTextEditor : public QsciScintilla {
  Q_OBJECT
public:
  static constexpr int LINE_NUMBER_MARGIN = 0;
  static constexpr int MARGIN_PADDING = 6;  // pixels beside the widest number

  explicit ConfigTextEditor(QWidget* parent = nullptr);

  // Replaces the colouring; the text stays.
  void set_highlighting(Highlighting highlighting);
  Highlighting highlighting() const { return highlighting_; }
  // The font of the text, in every colouring (bold styles stay bold).
  void set_text_font(const QFont& font);
  QFont text_font() const { return text_font_; }

  // Shows `text` and resizes the line-number margin for it.
  void show_text(const QString& text);
  // Empties the editor and switches to `highlighting`.
  void clear_editor(Highlighting highlighting);

  // Room for one digit more than the line count has, in the margin font,
  // plus the padding: the margin does not jump at every tenth line typed.
  void fit_line_number_margin();
  QFont line_number_font() const;

private:
  void apply_margin_colours();
  void apply_text_font();

  Highlighting highlighting_ = Highlighting::NONE;
  QsciLexer* lexer_ = nullptr;  // owned by this editor; none without colouring
  QFont text_font_;
};

}  // namespace corvexa::config
