/*
 * Supplies the dialogs used where the tree's creator gives none: three lambdas that hand their
 * arguments unchanged to the matching static QMessageBox functions. Those functions are modal, so
 * each lambda returns only after the operator has closed the box.
 */
#include "dashboards/registry/tree_dashboards_options.h"

namespace corvexa::dashboards {

TreeDashboardsDialogs default_tree_dashboards_dialogs() {
  TreeDashboardsDialogs dialogs;
  dialogs.question = [](QWidget* parent, const QString& title, const QString& text,
                        QMessageBox::StandardButtons buttons,
                        QMessageBox::StandardButton default_button) {
    return QMessageBox::question(parent, title, text, buttons, default_button);
  };
  dialogs.information = [](QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
  };
  dialogs.warning = [](QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
  };
  return dialogs;
}

}  // namespace corvexa::dashboards
