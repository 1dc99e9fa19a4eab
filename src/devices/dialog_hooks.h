#pragma once
// The places where the device tree and its dialogs stop and ask the user:
// questions, warnings, modal dialogs and the file chooser. They go through
// these replaceable functions so that tests can answer instead of a person.
// Event-loop thread only.

#include <QMessageBox>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace corvexa::devices {

struct DialogHooks {
  std::function<QMessageBox::StandardButton(
      QWidget* parent, const QString& title, const QString& text,
      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)>
      question;
  std::function<void(QWidget* parent, const QString& title, const QString& text)> warning;
  // Runs a modal dialog and returns its result (QDialog::Accepted or Rejected).
  std::function<int(QDialog& dialog)> exec_dialog;
  std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter)>
      open_file_name;
};

// The hooks in use; by default they show the real Qt dialogs.
DialogHooks& dialog_hooks();
// Back to the real Qt dialogs.
void reset_dialog_hooks();

}  // namespace corvexa::devices
