/*
 * Supplies the dialog callbacks used outside tests: two open modal Qt message boxes and the third
 * runs the configuration area's collision check. Only the question returns something, the button
 * pressed, so its caller waits for the answer before going on.
 */
#include "inputs/editor/inputs_editor_options.h"

#include "config/potential_collisions_warnings_dialog.h"

namespace corvexa::inputs {

InputsEditorDialogs default_inputs_editor_dialogs() {
  InputsEditorDialogs dialogs;
  dialogs.question = [](QWidget* parent, const QString& title, const QString& text,
                        QMessageBox::StandardButtons buttons,
                        QMessageBox::StandardButton default_button) {
    return QMessageBox::question(parent, title, text, buttons, default_button);
  };
  dialogs.warning = [](QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
  };
  dialogs.collisions = [](QWidget* parent, const QJsonObject& record) {
    config::check_for_potential_collisions(parent, record);
  };
  return dialogs;
}

}  // namespace corvexa::inputs
