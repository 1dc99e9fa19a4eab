#pragma once
// The channel list: "Add channel", "Clone channel", "Delete channel", a
// sortable table and an icon grid over the same rows ("Switch view", a
// scale for the grid's pictures) and the row count. Event-loop thread only.

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QSortFilterProxyModel;
class QStackedWidget;
class QTableView;

namespace corvexa::eventbus {

class ChannelListModel;

class ChannelListWidget : public QWidget {
  Q_OBJECT
public:
  ChannelListWidget(ChannelListModel* model, QWidget* parent = nullptr);

  QTableView* table() const { return table_; }
  QListView* grid() const { return grid_; }
  QPushButton* add_button() const { return add_; }
  QPushButton* clone_button() const { return clone_; }
  QPushButton* delete_button() const { return delete_; }
  QLabel* count_label() const { return count_; }

  // The section of the current row; empty without one.
  QString current_section() const;
  // Makes the section's row current; nothing when it has none.
  void select_section(const QString& section);
  void clear_selection();
  void update_count();

Q_SIGNALS:
  void section_selected(const QString& section);

private:
  void switch_view();
  void apply_scale();
  QString section_at(const QModelIndex& index) const;

  ChannelListModel* model_;
  QSortFilterProxyModel* sorted_;
  QPushButton* add_;
  QPushButton* clone_;
  QPushButton* delete_;
  QPushButton* switch_;
  QComboBox* scale_;
  QStackedWidget* views_;
  QTableView* table_;
  QListView* grid_;
  QLabel* count_;
};

}  // namespace corvexa::eventbus
