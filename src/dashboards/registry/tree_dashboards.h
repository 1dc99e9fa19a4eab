#pragma once
// The "Dashboards" tab of the left navigation: one top-level item per
// dashboard type holding its dashboards sorted by name; double-click opens a
// dashboard, the context menu deletes one. Rebuilt from the dashboards
// registry whenever the main window announces a dashboard change and on a
// theme change. Event-loop thread only.

#include <QJsonObject>
#include <QString>
#include <QWidget>

#include "dashboards/registry/tree_dashboards_options.h"
#include "shell/app_services.h"

class QMenu;
class QTreeWidgetItem;

namespace corvexa::shell {
class Tree;
}

namespace corvexa::dashboards {

class TreeDashboards : public QWidget {
  Q_OBJECT
public:
  // Like the other navigation trees it is made with the services; dashboards
  // open through the main window's openers, so it keeps none of them.
  TreeDashboards(const shell::AppServices& services, QWidget* parent = nullptr,
                 TreeDashboardsOptions options = {});

  shell::Tree* tree() const { return tree_; }
  void repopulate_tree();
  // The context menu of a dashboard item ("Delete dashboard"); none for
  // other items. The caller owns the menu.
  QMenu* build_context_menu(QTreeWidgetItem* item);

protected:
  void changeEvent(QEvent* event) override;

private:
  void follow_dashboard_changes();
  void show_context_menu(const QPoint& position);
  void item_double_clicked(QTreeWidgetItem* item);
  void delete_dashboard(const QJsonObject& record);

  TreeDashboardsDialogs dialogs_;
  shell::Tree* tree_ = nullptr;
  QString built_for_style_;
};

}  // namespace corvexa::dashboards
