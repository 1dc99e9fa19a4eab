/*
 * Supplies the defaults behind AlertsManagementOptions. default_alerts_management_dialogs() wraps
 * Qt's boxes and the configuration area's warnings dialog in callables, and completed() puts them
 * wherever the caller left a callable empty, along with the expert setting, the user's sample
 * folder and the clock. What the caller did set stays as it is, so a test can replace one dialog
 * and keep the rest.
 */
#include "eventbus/alerts/alerts_management_options.h"

#include <QDir>
#include <QInputDialog>
#include <QMessageBox>

#include "config/warnings_dialog.h"
#include "core/settings.h"

namespace corvexa::eventbus {

AlertsManagementDialogs default_alerts_management_dialogs() {
  AlertsManagementDialogs dialogs;
  dialogs.confirm = [](QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
  };
  dialogs.refuse = [](QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QString::fromLatin1(CANNOT_PERFORM_TITLE), text);
  };
  dialogs.show_warnings = [](QWidget* parent, const QStringList& warnings) {
    config::WarningsDialog dialog(warnings, parent);
    dialog.exec();
  };
  dialogs.ask_text = [](QWidget* parent, const QString& title,
                        const QString& label) -> std::optional<QString> {
    // Tells a cancelled box from an accepted empty line: the first gives nullopt, the second an
    // empty string.
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, {}, &ok);
    if (!ok) return std::nullopt;
    return text;
  };
  dialogs.run = [](QDialog* dialog) { return dialog->exec(); };
  return dialogs;
}

AlertsManagementOptions completed(AlertsManagementOptions options) {
  const AlertsManagementDialogs defaults = default_alerts_management_dialogs();
  AlertsManagementDialogs& dialogs = options.dialogs;
  if (!dialogs.confirm) dialogs.confirm = defaults.confirm;
  if (!dialogs.refuse) dialogs.refuse = defaults.refuse;
  if (!dialogs.show_warnings) dialogs.show_warnings = defaults.show_warnings;
  if (!dialogs.ask_text) dialogs.ask_text = defaults.ask_text;
  if (!dialogs.run) dialogs.run = defaults.run;
  // Tests whether a value is present, not what it is, so an explicit false survives.
  if (!options.expert_mode) options.expert_mode = is_expert_mode();
  if (options.user_test_data_folder.isEmpty())
    options.user_test_data_folder =
        QDir(get_settings_dir()).filePath(QStringLiteral("configs/eventbus_alert_tester_v1"));
  if (!options.now) options.now = [] { return QDateTime::currentDateTime(); };
  return options;
}

}  // namespace corvexa::eventbus
