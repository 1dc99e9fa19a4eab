#pragma once
// What the alerts window takes besides the configuration manager: the maker
// of the basic-mode builder, the places where it asks or tells the operator
// (tests answer instead of a person), its folders of examples and samples,
// its delays and its clock. Event-loop thread only.

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include "eventbus/basic/basic_rule_builder.h"

namespace corvexa::eventbus {

inline constexpr const char* CANNOT_PERFORM_TITLE = "This action cannot be performed";

struct AlertsManagementDialogs {
  // An OK/Cancel question; true for OK.
  std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirm;
  // The warning box "This action cannot be performed" with the error text.
  std::function<void(QWidget* parent, const QString& text)> refuse;
  // The warnings dialog that lists why a rule cannot be accepted yet.
  std::function<void(QWidget* parent, const QStringList& warnings)> show_warnings;
  // A line of text; nothing when cancelled.
  std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& label)>
      ask_text;
  // Runs a modal dialog the window built (creation, condition editor,
  // schedule); returns its result code.
  std::function<int(QDialog* dialog)> run;
};

// Qt's message boxes, the configuration area's warnings dialog, exec().
AlertsManagementDialogs default_alerts_management_dialogs();

struct AlertsManagementOptions {
  // Makes the basic-mode builder of the creation dialog and of the
  // condition editor.
  BasicRuleBuilderMaker basic_builder;
  // Empty members take the defaults.
  AlertsManagementDialogs dialogs;
  // Empty: the console-wide expert setting.
  std::optional<bool> expert_mode;
  // Holds example_alerts/<group>/*.json and test_data/*.json.
  QString samples_folder = QStringLiteral("app/ui/device_management/eventbus/samples");
  // Empty: eventbus_alert_tester_v1 in the settings folder's configs.
  QString user_test_data_folder;
  // The list selects a new rule once its files have all been announced.
  std::chrono::milliseconds select_new_delay{150};
  // The empty editors get their placeholder texts once the window is shown.
  std::chrono::milliseconds placeholder_delay{50};
  // The tester's local clock.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// The options with every empty member filled in.
AlertsManagementOptions completed(AlertsManagementOptions options);

}  // namespace corvexa::eventbus
