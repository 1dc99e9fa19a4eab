/*
 * Sets the editor's look once at construction; afterwards its only added behaviour is a signal on
 * focus loss.
 */
#include "eventbus/alerts/alert_code_editor.h"

#include "widgets/fonts.h"

namespace corvexa::eventbus {

AlertCodeEditor::AlertCodeEditor(config::Highlighting highlighting, QWidget* parent)
    : config::ConfigTextEditor(parent) {
  set_highlighting(highlighting);
  QFont font = default_font_mono();
  // A pixel-sized font reports -1 here, and setPointSize() needs a positive value, hence the floor
  // of 1.
  font.setPointSize(qMax(1, font.pointSize() - 2));
  set_text_font(font);
  setMinimumWidth(320);
}

void AlertCodeEditor::focusOutEvent(QFocusEvent* event) {
  config::ConfigTextEditor::focusOutEvent(event);
  Q_EMIT editing_finished();
}

}  // namespace corvexa::eventbus
