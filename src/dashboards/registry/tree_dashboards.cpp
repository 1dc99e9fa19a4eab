/*
 * Shows the dashboards as a two-level tree from which the operator opens or deletes them.
 * repopulate_tree rebuilds everything from DashboardManager; it runs from the constructor, on the
 * main window's dashboard_changed signal and when changeEvent sees another style name. Items carry
 * a JSON record, and double-clicks and menu requests are answered from that record, so a type
 * heading, which has no d_instance, is ignored. The refusals, the confirmation and the errors of a
 * deletion go through replaceable dialogs.
 */
#include "dashboards/registry/tree_dashboards.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "dashboards/dashboards_logging.h"
#include "dashboards/registry/dashboard_manager.h"
#include "dashboards/registry/dashboard_types.h"
#include "shell/help_engine.h"
#include "shell/help_shortcut.h"
#include "shell/shell_window.h"
#include "shell/tree.h"
#include "shell/window_openers.h"
#include "widgets/stylable.h"

namespace corvexa::dashboards {
namespace {

constexpr const char* DELETE_TITLE = "Delete request";
constexpr const char* DASHBOARD_TYPE_ITEM = "dashboard_type";

struct ListedDashboard {
  QString instance_id;
  QString name;
};

// The map yields entries in order of instance id, and the stable sort keeps that order for names
// equal apart from case. "alpha" therefore comes before "Beta", and two dashboards both named
// "Test" keep the same order at every rebuild.
QList<ListedDashboard> sorted_by_name(const QMap<QString, QString>& dashboards) {
  QList<ListedDashboard> listed;
  for (auto it = dashboards.begin(); it != dashboards.end(); ++it)
    listed.append({it.key(), it.value()});
  std::stable_sort(listed.begin(), listed.end(),
                   [](const ListedDashboard& a, const ListedDashboard& b) {
                     return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                   });
  return listed;
}

bool is_dashboard_record(const QJsonObject& record) {
  return record.contains("d_type") && record.contains("d_instance");
}

// Fills each missing dialog on its own, so a caller may replace just one. The other methods call
// the dialogs without checking them, and calling an empty std::function throws.
void complete(TreeDashboardsDialogs& dialogs) {
  const TreeDashboardsDialogs defaults = default_tree_dashboards_dialogs();
  if (!dialogs.question) dialogs.question = defaults.question;
  if (!dialogs.information) dialogs.information = defaults.information;
  if (!dialogs.warning) dialogs.warning = defaults.warning;
}

}  // namespace

TreeDashboards::TreeDashboards(const shell::AppServices&, QWidget* parent,
                               TreeDashboardsOptions options)
    : QWidget(parent), dialogs_(std::move(options.dialogs)) {
  complete(dialogs_);
  shell::set_help_key(this, shell::HELP_ALERTS_DASHBOARD);

  auto* heading = new QLabel(tr("Dashboards"), this);
  heading->setObjectName("h2");
  QFont heading_font = font();
  heading_font.setPointSizeF(heading_font.pointSizeF() * 1.5);
  heading_font.setBold(true);
  heading->setFont(heading_font);

  tree_ = new shell::Tree(this, true);
  QTreeWidget* view = tree_->tree();
  // A double-click is reserved for opening a dashboard; with Qt's default it would also fold or
  // unfold a type heading.
  view->setExpandsOnDoubleClick(false);
  view->setContextMenuPolicy(Qt::CustomContextMenu);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(heading);
  layout->addWidget(tree_, 1);

  connect(view, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { item_double_clicked(item); });
  connect(view, &QTreeWidget::customContextMenuRequested, this, &TreeDashboards::show_context_menu);
  follow_dashboard_changes();
  repopulate_tree();
}

// The main window may still be under construction (this tree is part of its
// left navigation), so the ancestors are asked before the application is.
void TreeDashboards::follow_dashboard_changes() {
  shell::ShellWindow* shell = nullptr;
  for (QWidget* ancestor = parentWidget(); ancestor && !shell; ancestor = ancestor->parentWidget())
    shell = qobject_cast<shell::ShellWindow*>(ancestor);
  if (!shell) shell = shell::find_shell_window();
  // Without a main window nothing is connected, and the tree then changes only on a new theme or a
  // direct call of repopulate_tree.
  if (!shell) return;
  connect(shell, &shell::ShellWindow::dashboard_changed, this, [this] { repopulate_tree(); });
}

void TreeDashboards::repopulate_tree() {
  // Recorded with every rebuild, because changeEvent compares against it to tell a new theme from
  // a style sheet applied again.
  built_for_style_ = current_style_name();
  // Deletes every item, so item pointers held from before this call are no longer valid.
  tree_->tree()->clear();
  for (const DashboardType& type : DASHBOARDS()) {
    QMap<QString, QString> dashboards;
    try {
      dashboards = DashboardManager::get_all_dashboards(type.key, true, type.default_name);
    } catch (const std::exception& error) {
      // A type whose listing fails still gets its heading below, with no dashboards under it, and
      // the remaining types are listed as usual.
      qCCritical(LOG_DASHBOARDS).noquote()
          << QStringLiteral("Cannot list the %1 dashboards: %2").arg(type.key, error.what());
    }
    QTreeWidgetItem* type_item =
        tree_->addTopLevelItem(type.name, {{"type", DASHBOARD_TYPE_ITEM}, {"d_type", type.key}});
    shell::Tree::set_item_icon(type_item, type.icon);
    for (const ListedDashboard& dashboard : sorted_by_name(dashboards)) {
      // d_type and d_instance together mark the item as a dashboard for is_dashboard_record;
      // d_name is what the deletion dialogs show.
      const QJsonObject record{
          {"d_type", type.key}, {"d_instance", dashboard.instance_id}, {"d_name", dashboard.name}};
      QTreeWidgetItem* item = tree_->addChildItem(type_item, dashboard.name, record);
      shell::Tree::set_item_icon(item, type.icon);
    }
  }
  tree_->expand_all_items();
  // A search typed before the rebuild still applies to the new items.
  tree_->reapply_search();
}

void TreeDashboards::item_double_clicked(QTreeWidgetItem* item) {
  const QJsonObject record = shell::Tree::item_record(item);
  if (!is_dashboard_record(record)) return;
  // A dashboard of another type passes the record check but opens nothing, so a type added to
  // DASHBOARDS needs its own branch here.
  if (record.value("d_type").toString() == QLatin1String(ALERTS_DASHBOARD_TYPE))
    shell::open_alerts_dashboard(record);
}

QMenu* TreeDashboards::build_context_menu(QTreeWidgetItem* item) {
  // itemAt gives null for a click on the empty area below the items, which leads to no menu.
  if (!item) return nullptr;
  const QJsonObject record = shell::Tree::item_record(item);
  if (!is_dashboard_record(record)) return nullptr;
  auto* menu = new QMenu(this);
  // The record is copied: a deletion rebuilds the tree and the item with it.
  connect(menu->addAction(tr("Delete dashboard")), &QAction::triggered, this,
          [this, record] { delete_dashboard(record); });
  return menu;
}

void TreeDashboards::show_context_menu(const QPoint& position) {
  QMenu* menu = build_context_menu(tree_->tree()->itemAt(position));
  if (!menu) return;
  // popup returns at once while the menu is still showing, so the menu must delete itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(tree_->tree()->viewport()->mapToGlobal(position));
}

void TreeDashboards::delete_dashboard(const QJsonObject& record) {
  const QString name = record.value("d_name").toString();
  const QString instance_id = record.value("d_instance").toString();
  // Both refusals come before the question, so the operator is not asked to confirm a deletion
  // that cannot go ahead.
  if (instance_id == QLatin1String(DEFAULT_INSTANCE)) {
    dialogs_.warning(this, tr(DELETE_TITLE), tr("Default dashboard cannot be deleted: ") + name);
    return;
  }
  if (shell::is_alerts_dashboard_opened(record)) {
    dialogs_.information(this, tr(DELETE_TITLE), tr("Please close dashboard first: ") + name);
    return;
  }
  const auto answer =
      dialogs_.question(this, tr(DELETE_TITLE), tr("Really delete dashboard: ") + name + "?",
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  // Any answer other than Yes keeps the dashboard.
  if (answer != QMessageBox::Yes) return;
  try {
    // The tree is not rebuilt here; that is left to the handler of dashboard_changed.
    DashboardManager::delete_dashboard_instance(record.value("d_type").toString(), instance_id);
  } catch (const std::exception& error) {
    qCWarning(LOG_DASHBOARDS).noquote() << error.what();
    dialogs_.warning(this, tr(DELETE_TITLE), QString::fromUtf8(error.what()));
  }
}

// Once repopulate_tree has stored the new style name, further StyleChange events under the same
// theme compare equal and cause no rebuild.
void TreeDashboards::changeEvent(QEvent* event) {
  // Style sheets are re-applied for many reasons; only a new theme means new icons.
  if (event->type() == QEvent::StyleChange && current_style_name() != built_for_style_)
    repopulate_tree();
  QWidget::changeEvent(event);
}

}  // namespace corvexa::dashboards
