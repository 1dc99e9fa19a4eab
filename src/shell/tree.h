#pragma once
// The generic tree of the navigation panes and dialogs: a tool bar (clear,
// search, expand one more level, collapse) above a drag-and-drop tree whose
// items carry JSON records. Event-loop thread only.

#include <QJsonObject>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QWidget>

#include "shell/dragdrop_tree_widget.h"

class QToolButton;

namespace corvexa::shell {

class Tree : public QWidget {
  Q_OBJECT
public:
  explicit Tree(QWidget* parent = nullptr, bool expand_all = true, int minimum_width = 400,
                int columns = 1);

  DragdropTreeWidget* tree() const { return tree_; }
  QLineEdit* search_box() const { return search_box_; }

  // Records are kept in Qt::UserRole of column 0.
  static QJsonObject item_record(const QTreeWidgetItem* item);
  static void set_item_record(QTreeWidgetItem* item, const QJsonObject& record);
  // Sets the themed icon of column 0 and keeps its base name in ICON_ROLE, so
  // the icon can be looked up again when the theme changes.
  static constexpr int ICON_ROLE = Qt::UserRole + 1;
  static void set_item_icon(QTreeWidgetItem* item, const QString& base_name);
  static QString item_icon_name(const QTreeWidgetItem* item);

  QTreeWidgetItem* addTopLevelItem(const QString& text, const QJsonObject& data,
                                   const QString& next_column_text = {}, bool drag = false,
                                   bool drop = false, bool editable = false);
  QTreeWidgetItem* addChildItem(QTreeWidgetItem* parent, const QString& text,
                                const QJsonObject& data, const QString& next_column_text = {},
                                bool expand_all_used = true, bool drag = false, bool drop = false,
                                bool editable = false);

  // The first item in pre-order whose record has this type and id.
  QTreeWidgetItem* find_item(const QString& type, const QString& id) const;
  void expand_all_items();
  // Applies the search box's text again, to items added since it was typed
  // (a rebuild, children of a device that connected).
  void reapply_search();
  // A search is typed and no item matches it.
  bool search_matches_nothing() const;
  void set_autoselected(bool flag);
  int current_depth() const { return current_depth_; }
  void clear_item_childs_recursive(QTreeWidgetItem* item);
  void removeTopLevelItem(QTreeWidgetItem* item);

  // Every item in pre-order.
  QList<QTreeWidgetItem*> all_items() const;
  // Theme change: the tool-bar icons are looked up again.
  void reload_icons();

  QToolButton* clear_button() const { return clear_button_; }
  QToolButton* expand_button() const { return expand_button_; }
  QToolButton* collapse_button() const { return collapse_button_; }

public Q_SLOTS:
  void search_changed(const QString& text);
  void expand_pressed();
  void collapse_pressed();
  void clear_pressed();

protected:
  bool event(QEvent* event) override;

private:
  QToolButton* make_button(const QString& object_name, const QString& tool_tip);
  void apply_item_flags(QTreeWidgetItem* item, bool drag, bool drop, bool editable);

  bool expand_all_;
  int current_depth_ = 0;
  DragdropTreeWidget* tree_ = nullptr;
  QLineEdit* search_box_ = nullptr;
  QToolButton* clear_button_ = nullptr;
  QToolButton* expand_button_ = nullptr;
  QToolButton* collapse_button_ = nullptr;
};

}  // namespace corvexa::shell
