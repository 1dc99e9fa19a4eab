/*
 * Hosts a rule builder in a dialog whose OK button closes it only once the builder reports no
 * warnings, while Cancel closes it unchecked.
 */
#include "eventbus/alerts/alert_condition_editor.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace corvexa::eventbus {

AlertConditionEditor::AlertConditionEditor(BasicRuleBuilder* builder,
                                           const AlertsManagementDialogs& dialogs, QWidget* parent)
    : QDialog(parent), builder_(builder), dialogs_(dialogs) {
  setWindowTitle(QStringLiteral("Alert condition editor"));
  setMinimumSize(1200, 800);
  auto* layout = new QVBoxLayout(this);
  // The dialog becomes the builder's owner and destroys it along with itself, unless the builder
  // is given another parent first.
  builder_->setParent(this);
  layout->addWidget(builder_, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &AlertConditionEditor::try_accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void AlertConditionEditor::try_accept() {
  const QStringList warnings = builder_->warnings();
  if (!warnings.isEmpty()) {
    dialogs_.show_warnings(this, warnings);
    // Returning before accept() keeps the dialog open with its contents.
    return;
  }
  accept();
}

}  // namespace corvexa::eventbus
