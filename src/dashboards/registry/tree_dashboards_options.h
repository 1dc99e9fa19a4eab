#pragma once
// Where the dashboards tree stops and asks or tells the operator, so that
// tests answer instead of a person. Event-loop thread only.

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace corvexa::dashboards {

struct TreeDashboardsDialogs {
  std::function<QMessageBox::StandardButton(
      QWidget* parent, const QString& title, const QString& text,
      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)>
      question;
  std::function<void(QWidget* parent, const QString& title, const QString& text)> information;
  std::function<void(QWidget* parent, const QString& title, const QString& text)> warning;
};

// Qt's message boxes.
TreeDashboardsDialogs default_tree_dashboards_dialogs();

struct TreeDashboardsOptions {
  // Empty members take the defaults.
  TreeDashboardsDialogs dialogs;
};

}  // namespace corvexa::dashboards
