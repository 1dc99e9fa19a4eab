/*
 * Makes a corner of a rule shape draggable. Qt sends each proposed position through itemChange(),
 * which clamps it to the shape's bounds; once the position has changed, the shape hears
 * corner_moved(), and the mouse release adds corner_released() if anything moved since the press.
 * A right click offers removal when the shape is a polygon that can spare a corner.
 */
#include "pipelines/analytics/shape_handle.h"

#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <algorithm>

#include "pipelines/analytics/analytics_constants.h"
#include "pipelines/analytics/analytics_shape.h"
#include "pipelines/analytics/poly_line_roi_customized.h"

namespace corvexa::pipelines {

ShapeHandle::ShapeHandle(AnalyticsShape* shape, const QPointF& local)
    : QGraphicsRectItem(-HANDLE_SIZE / 2, -HANDLE_SIZE / 2, HANDLE_SIZE, HANDLE_SIZE, shape),
      shape_(shape) {
  // Placed before ItemSendsGeometryChanges is set, so the first position does not reach
  // itemChange() and corner_moved().
  setPos(local);
  setFlag(ItemIsMovable);
  setFlag(ItemSendsScenePositionChanges);
  setFlag(ItemSendsGeometryChanges);
  setAcceptHoverEvents(false);
}

QVariant ShapeHandle::itemChange(GraphicsItemChange change, const QVariant& value) {
  if (change == ItemPositionChange && shape_) {
    // Clamped in scene coordinates, so a corner dragged off the picture stays
    // on its edge, where it will be stored.
    const QRectF& bounds = shape_->bounds();
    // The value is in the shape's coordinates; with a right edge at 1920, scene x 2000 becomes
    // 1920 and is mapped back.
    QPointF scene = shape_->mapToScene(value.toPointF());
    scene.setX(std::clamp(scene.x(), bounds.left(), bounds.right()));
    scene.setY(std::clamp(scene.y(), bounds.top(), bounds.bottom()));
    return shape_->mapFromScene(scene);
  }
  if (change == ItemPositionHasChanged && shape_) {
    moved_ = true;
    shape_->corner_moved();
  }
  return QGraphicsRectItem::itemChange(change, value);
}

void ShapeHandle::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (!shape_->is_interactive()) return event->ignore();
  moved_ = false;
  QGraphicsRectItem::mousePressEvent(event);
}

void ShapeHandle::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  QGraphicsRectItem::mouseReleaseEvent(event);
  if (moved_) shape_->corner_released();
  moved_ = false;
}

void ShapeHandle::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
  auto* polygon = dynamic_cast<PolyLineROICustomized*>(shape_);
  if (!polygon || !polygon->can_remove_corner()) return event->ignore();
  QMenu menu;
  QAction* remove = menu.addAction(QStringLiteral("Remove corner"));
  // exec() gives null when the menu is dismissed, so nothing is removed.
  if (menu.exec(event->screenPos()) == remove) polygon->remove_corner(this);
}

}  // namespace corvexa::pipelines
