#pragma once
// The left side of the alerts window: the buttons that add, clone and delete
// rules, the rule list as a table or an icon grid, the count of rules and the
// scale of the list's font. Event-loop thread only.

#include <QWidget>

class QComboBox;
class QLabel;
class QListView;
class QSortFilterProxyModel;
class QStackedWidget;
class QTableView;

namespace corvexa::eventbus {

class AlertListModel;

class AlertListPanel : public QWidget {
  Q_OBJECT
public:
  AlertListPanel(AlertListModel* model, QWidget* parent = nullptr);

  // The rule N of the selected row of the shown view; empty without one.
  QString selected_name() const;
  // Makes the last row of the table and of the grid current.
  // Selects the row of rule N in both views; nothing when it is not listed.
  void select_name(const QString& name);
  void switch_view();
  void set_scale(int scale);

  QTableView* table() const { return table_; }
  QListView* grid() const { return grid_; }
  QLabel* count_label() const { return count_; }

Q_SIGNALS:
  void add_requested();
  void clone_requested();
  void delete_requested();
  // The user moved to another rule.
  void rule_chosen(const QString& name);

private:
  QWidget* make_buttons();
  QWidget* make_footer();
  void make_views();
  void on_rows_changed();
  void apply_scale();

  AlertListModel* model_;
  QSortFilterProxyModel* table_proxy_ = nullptr;
  QSortFilterProxyModel* grid_proxy_ = nullptr;
  QStackedWidget* views_ = nullptr;
  QTableView* table_ = nullptr;
  QListView* grid_ = nullptr;
  QLabel* count_ = nullptr;
  QComboBox* scale_ = nullptr;
  int scale_points_ = 3;
};

}  // namespace corvexa::eventbus
