/*
 * Holds one set of replaceable dialog functions for the whole program, filled with the Qt dialogs
 * on first use. Callers go through dialog_hooks() at the moment they ask, so a replaced function
 * takes effect on the next question.
 */
#include "devices/dialog_hooks.h"

#include <QDialog>
#include <QFileDialog>

namespace corvexa::devices {

namespace {

DialogHooks real_dialogs() {
  DialogHooks hooks;
  hooks.question = [](QWidget* parent, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons,
                      QMessageBox::StandardButton default_button) {
    return QMessageBox::question(parent, title, text, buttons, default_button);
  };
  hooks.warning = [](QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
  };
  hooks.exec_dialog = [](QDialog& dialog) { return dialog.exec(); };
  hooks.open_file_name = [](QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
  };
  return hooks;
}

}  // namespace

DialogHooks& dialog_hooks() {
  static DialogHooks hooks = real_dialogs();
  return hooks;
}

// Assigns into the same object, so references obtained earlier from dialog_hooks() remain valid.
void reset_dialog_hooks() { dialog_hooks() = real_dialogs(); }

}  // namespace corvexa::devices
