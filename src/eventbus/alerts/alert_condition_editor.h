#pragma once
// "Alert condition editor": the basic-mode builder of one rule in a dialog
// that refuses OK, listing the reasons, while the builder has warnings.

#include <QDialog>

#include "eventbus/alerts/alerts_management_options.h"

namespace corvexa::eventbus {

class AlertConditionEditor : public QDialog {
  Q_OBJECT
public:
  AlertConditionEditor(BasicRuleBuilder* builder, const AlertsManagementDialogs& dialogs,
                       QWidget* parent = nullptr);

  BasicRuleBuilder* builder() const { return builder_; }
  // What OK does: accepts, or shows the warnings and stays open.
  void try_accept();

private:
  BasicRuleBuilder* builder_;
  const AlertsManagementDialogs& dialogs_;
};

}  // namespace corvexa::eventbus
