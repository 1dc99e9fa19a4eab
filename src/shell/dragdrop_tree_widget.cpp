/*
 * Limits an internal drag by comparing drag roots. startDrag() stores the root of the dragged item
 * for the length of the drag, and the move and drop handlers test each target against it with
 * drop_allowed(). While a target is refused, its drop flags are cleared for the base class to see,
 * and restore_refused() must put them back before the next test, before a drop and at the end of
 * the drag.
 */
#include "shell/dragdrop_tree_widget.h"

#include <QDragMoveEvent>
#include <QDropEvent>

namespace corvexa::shell {

DragdropTreeWidget::DragdropTreeWidget(QWidget* parent) : QTreeWidget(parent) {
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
}

// With A at the top, B under A and C under B, the root of both B and C is A, while the root of A
// is the invisible root. C may thus be dropped on B but not on A itself. An item outside a tree
// view has no root if it has no parent.
QTreeWidgetItem* DragdropTreeWidget::drag_root_of(QTreeWidgetItem* item) {
  if (!item) return nullptr;
  QTreeWidget* view = item->treeWidget();
  if (!item->parent()) return view ? view->invisibleRootItem() : nullptr;
  while (item->parent()) item = item->parent();
  return item;
}

bool DragdropTreeWidget::drop_allowed(QTreeWidgetItem* drag_root, QTreeWidgetItem* target,
                                      int cursor_x, int item_left) {
  // With a row starting at 40, a cursor at 40 passes the last test below and one at 39 does not.
  if (!target) return true;
  if (drag_root_of(target) != drag_root) return false;
  // Left of the row means over the branch decoration of an ancestor level.
  return cursor_x >= item_left;
}

void DragdropTreeWidget::startDrag(Qt::DropActions supported_actions) {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  // The first selected item alone decides the root for the whole drag.
  drag_root_ = selected.isEmpty() ? nullptr : drag_root_of(selected.first());
  // Returns only when the drag is over, so drag_root_ holds throughout; the restore after it
  // covers a drag that ends without a drop here.
  QTreeWidget::startDrag(supported_actions);
  restore_refused();
  drag_root_ = nullptr;
}

void DragdropTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
  restore_refused();
  const QPoint position = event->position().toPoint();
  QTreeWidgetItem* target = itemAt(position);
  const bool allowed =
      !drag_root_ || drop_allowed(drag_root_, target, position.x(), visualItemRect(target).left());
  // Must come before the base class call, which reads the flags to choose the drop indicator; the
  // ignore() comes after it because that call may accept the event.
  if (!allowed) set_refused(target);
  QTreeWidget::dragMoveEvent(event);
  if (!allowed) event->ignore();
}

void DragdropTreeWidget::dropEvent(QDropEvent* event) {
  const QPoint position = event->position().toPoint();
  QTreeWidgetItem* target = itemAt(position);
  const bool allowed =
      !drag_root_ || drop_allowed(drag_root_, target, position.x(), visualItemRect(target).left());
  restore_refused();
  if (!allowed) {
    event->ignore();
    return;
  }
  QTreeWidget::dropEvent(event);
  // Sent after the base class has handled the drop; a drop on empty space sends nothing.
  if (target) Q_EMIT drop_event(target);
}

// Both the target and its parent refuse, so neither "onto" nor "beside" the
// target is offered while the cursor stays there.
void DragdropTreeWidget::set_refused(QTreeWidgetItem* target) {
  if (!target) return;
  QTreeWidgetItem* parent = target->parent() ? target->parent() : invisibleRootItem();
  for (QTreeWidgetItem* item : {target, parent}) {
    refused_.append({item, item->flags()});
    item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
  }
}

void DragdropTreeWidget::restore_refused() {
  // Restored in reverse so an item listed twice ends with its first flags.
  for (auto it = refused_.rbegin(); it != refused_.rend(); ++it) it->item->setFlags(it->flags);
  refused_.clear();
}

}  // namespace corvexa::shell
