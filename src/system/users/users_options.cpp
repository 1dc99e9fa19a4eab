/*
 * Fills the gaps in the users tab's options, so that code using the completed copy can call each
 * dialog and the journal without testing for an empty function first.
 */
#include "system/users/users_options.h"

#include <QFileDialog>
#include <QMessageBox>

namespace corvexa::system {

UsersOptions completed(UsersOptions options) {
  UsersDialogs& dialogs = options.dialogs;
  if (!dialogs.warning)
    dialogs.warning = [](QWidget* parent, const QString& title, const QString& text) {
      QMessageBox::warning(parent, title, text);
    };
  // No is also the default button, and only an explicit Yes yields true, so pressing Enter at once
  // declines.
  if (!dialogs.question)
    dialogs.question = [](QWidget* parent, const QString& title, const QString& text) {
      return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No) == QMessageBox::Yes;
    };
  if (!dialogs.open_file)
    dialogs.open_file = [](QWidget* parent, const QString& title, const QString& folder,
                           const QString& filters) {
      return QFileDialog::getOpenFileName(parent, title, folder, filters);
    };
  if (!dialogs.folder)
    dialogs.folder = [](QWidget* parent, const QString& title, const QString& folder) {
      return QFileDialog::getExistingDirectory(parent, title, folder, QFileDialog::ShowDirsOnly);
    };
  // Without a journal the lines are dropped; a window that wants them sets its own before this
  // runs.
  if (!options.journal) options.journal = [](const QString&) {};
  return options;
}

}  // namespace corvexa::system
