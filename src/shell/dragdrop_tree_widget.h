#pragma once
// A tree view whose items are moved by drag and drop within limits: an item
// stays among the children of its own top-level ancestor (or among the top
// level when it is one), and the cursor must be over the target's text.
// Event-loop thread only.

#include <QTreeWidget>

namespace corvexa::shell {

class DragdropTreeWidget : public QTreeWidget {
  Q_OBJECT
public:
  explicit DragdropTreeWidget(QWidget* parent = nullptr);

  // The top-level ancestor of `item`; the invisible root for a top-level item.
  static QTreeWidgetItem* drag_root_of(QTreeWidgetItem* item);

  // Whether a drag that started under `drag_root` may drop on `target` with
  // the cursor at `cursor_x` while the target's row starts at `item_left`
  // (both in viewport coordinates). A null target (empty space) is accepted.
  static bool drop_allowed(QTreeWidgetItem* drag_root, QTreeWidgetItem* target, int cursor_x,
                           int item_left);

  // The root of the drag in progress (null when none).
  QTreeWidgetItem* drag_root() const { return drag_root_; }

Q_SIGNALS:
  void drop_event(QTreeWidgetItem* item);

protected:
  void startDrag(Qt::DropActions supported_actions) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  // Clears the drop flags refused during the last move and restores them.
  void set_refused(QTreeWidgetItem* target);
  void restore_refused();

  QTreeWidgetItem* drag_root_ = nullptr;
  struct Refused {
    QTreeWidgetItem* item;
    Qt::ItemFlags flags;
  };
  QList<Refused> refused_;
};

}  // namespace corvexa::shell
