#pragma once
// "Setup new alert condition": a new rule's name and category and its
// condition, from the basic-mode builder or, in expert mode, from one of the
// shipped examples (or none, for an empty rule). Event-loop thread only.

#include <QDialog>

#include "eventbus/alerts/alerts_management_options.h"
#include "eventbus/rules/alert_rule_store.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QStackedWidget;

namespace corvexa::eventbus {

class ExampleAlertPicker;

class AlertCreationDialog : public QDialog {
  Q_OBJECT
public:
  AlertCreationDialog(config::ConfigurationManager* manager, const AlertsManagementOptions& options,
                      QWidget* parent = nullptr);

  // What OK does: in basic mode accepts only a builder without warnings.
  void try_accept();
  // The rule to create from the dialog's choices.
  NewAlertRule new_rule() const;
  bool basic_chosen() const;

  BasicRuleBuilder* builder() const { return builder_; }
  ExampleAlertPicker* picker() const { return picker_; }
  QLineEdit* title_field() const { return title_; }
  QRadioButton* basic_choice() const { return basic_choice_; }
  QRadioButton* expert_choice() const { return expert_choice_; }

private:
  const AlertsManagementOptions& options_;
  QLineEdit* title_ = nullptr;
  QComboBox* category_ = nullptr;
  BasicRuleBuilder* builder_ = nullptr;
  ExampleAlertPicker* picker_ = nullptr;
  QRadioButton* basic_choice_ = nullptr;
  QRadioButton* expert_choice_ = nullptr;
  QStackedWidget* stack_ = nullptr;
};

}  // namespace corvexa::eventbus
