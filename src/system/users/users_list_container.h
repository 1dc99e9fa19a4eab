#pragma once
// The device's users by role: three framed groups ("Viewers", "Operators",
// "Administrators"), each with its add button and a flow of user tiles (one
// list view per role, drawn by UserTileDelegate). One tile at most is
// selected across the three. Event-loop thread only.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QWidget>

class QListView;
class QStandardItemModel;
class QToolButton;

namespace corvexa::system {

class UsersListContainer : public QWidget {
  Q_OBJECT
public:
  explicit UsersListContainer(QWidget* parent = nullptr);

  // Replaces the role's tiles by one per record, in the records' order.
  void refresh_users_list(const QJsonArray& records, const QString& role);
  // The enabled users of the role.
  int number_of_users(const QString& role) const;
  QList<QJsonObject> records(const QString& role) const;
  // Selects the role's tile at `row` (as a click does).
  void select(const QString& role, int row);
  bool is_selected(const QString& role, int row) const;
  void unselect_all();
  QListView* view(const QString& role) const { return views_.value(role); }
  QToolButton* add_button(const QString& role) const { return add_buttons_.value(role); }

Q_SIGNALS:
  void user_selected(const QJsonObject& record);
  void new_user_requested(const QString& role);

private:
  QWidget* build_group(const QString& role, const QString& title, const QString& style_type,
                       const QString& tooltip);
  void on_clicked(const QString& role, int row);

  QHash<QString, QListView*> views_;
  QHash<QString, QStandardItemModel*> models_;
  QHash<QString, QToolButton*> add_buttons_;
};

}  // namespace corvexa::system
