/*
 * Keeps a rule shape's corners as child handle items, whose positions are the only record of the
 * outline. Dragged handles report through corner_moved() and corner_released(), whole-shape moves
 * arrive through itemChange(), and both paths lead to geometry_changed during the change and
 * edit_finished after it. Subclasses supply outline(), from which the bounding rectangle and the
 * click area are derived.
 */
#include "pipelines/analytics/analytics_shape.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>

#include "pipelines/analytics/analytics_constants.h"
#include "pipelines/analytics/shape_handle.h"

namespace corvexa::pipelines {

AnalyticsShape::AnalyticsShape(const QList<QPointF>& points, const QRectF& bounds,
                               QGraphicsItem* parent)
    : QGraphicsObject(parent), bounds_(bounds) {
  // Qt sends the position changes handled in itemChange() only with this flag; without it a move
  // would go unreported.
  setFlag(ItemSendsGeometryChanges);
  setAcceptHoverEvents(true);
  for (const QPointF& point : points) insert_handle(static_cast<int>(handles_.size()), point);
}

QList<QPointF> AnalyticsShape::local_points() const {
  QList<QPointF> points;
  points.reserve(handles_.size());
  for (const ShapeHandle* handle : handles_) points << handle->pos();
  return points;
}

QList<QPointF> AnalyticsShape::scene_points() const {
  QList<QPointF> points;
  points.reserve(handles_.size());
  for (const ShapeHandle* handle : handles_) points << handle->scene_corner();
  return points;
}

// Puts the corner before the one now at index; an index equal to the corner count appends. No
// signal goes out from here, so callers that edit a shown shape follow up with corner_moved() and
// corner_released().
void AnalyticsShape::insert_handle(int index, const QPointF& local) {
  geometry_about_to_change();
  auto* handle = new ShapeHandle(this, local);  // owned by this item
  handle->setPen(QPen(colour_, PEN_WIDTH_EDIT));
  QColor opaque = colour_;
  opaque.setAlpha(255);
  handle->setBrush(opaque);
  handle->setVisible(interactive_);
  handles_.insert(index, handle);
}

// The index must lie within the list. The handle is destroyed here, so pointers obtained from
// handle() are dead afterwards.
void AnalyticsShape::remove_handle(int index) {
  geometry_about_to_change();
  delete handles_.takeAt(index);
}

void AnalyticsShape::set_colour(const QColor& colour) {
  colour_ = colour;
  QColor opaque = colour;
  opaque.setAlpha(255);
  for (ShapeHandle* handle : handles_) {
    handle->setPen(QPen(colour_, PEN_WIDTH_EDIT));
    handle->setBrush(opaque);
  }
  update();
}

void AnalyticsShape::set_interactive(bool interactive) {
  interactive_ = interactive;
  setAcceptHoverEvents(interactive);
  setAcceptedMouseButtons(interactive ? Qt::AllButtons : Qt::NoButton);
  for (ShapeHandle* handle : handles_) {
    handle->setVisible(interactive);
    handle->setAcceptedMouseButtons(interactive ? Qt::AllButtons : Qt::NoButton);
  }
  // With hover events off no leave event would clear the highlight, so it is cleared here.
  if (!interactive) hovered_ = false;
  update();
}

void AnalyticsShape::set_edit_selected(bool selected) {
  if (selected == edit_selected_) return;
  // The click area can depend on the selection, as it does for the closed region, so the scene is
  // told before the flag changes.
  geometry_about_to_change();
  edit_selected_ = selected;
  setFlag(ItemIsMovable, selected);
  update();
}

QPen AnalyticsShape::current_pen() const {
  QPen pen(colour_, edit_selected_ ? PEN_WIDTH_EDIT : PEN_WIDTH);
  if (edit_selected_) pen.setStyle(Qt::DotLine);
  if (hovered_) pen.setWidth(pen.width() + 1);
  pen.setCosmetic(false);
  return pen;
}

QRectF AnalyticsShape::boundingRect() const {
  const qreal margin = PEN_WIDTH_EDIT + 1 + paint_margin();
  return outline().boundingRect().adjusted(-margin, -margin, margin, margin);
}

QPainterPath AnalyticsShape::shape() const {
  // A click near the outline picks the shape, not one anywhere inside it.
  QPainterPathStroker stroker;
  // This is the full width of the band, so a click may miss the outline by half of it,
  // PEN_WIDTH_EDIT / 2 + 3, on either side.
  stroker.setWidth(PEN_WIDTH_EDIT + 6);
  return stroker.createStroke(outline());
}

void AnalyticsShape::geometry_about_to_change() { prepareGeometryChange(); }

void AnalyticsShape::corner_moved() {
  geometry_about_to_change();
  Q_EMIT geometry_changed();
}

void AnalyticsShape::corner_released() { Q_EMIT edit_finished(); }

QVariant AnalyticsShape::itemChange(GraphicsItemChange change, const QVariant& value) {
  if (change == ItemPositionChange && !handles_.isEmpty()) {
    // A whole-shape move stops where the first corner would leave the space.
    const QPointF delta = value.toPointF() - pos();
    QRectF corners;
    for (const QPointF& point : scene_points()) corners |= QRectF(point, QSizeF(0, 0));
    corners = QRectF(corners.topLeft(), corners.bottomRight() + QPointF(1e-9, 1e-9));
    QPointF allowed = delta;
    allowed.setX(
        std::clamp(delta.x(), bounds_.left() - corners.left(), bounds_.right() - corners.right()));
    allowed.setY(
        std::clamp(delta.y(), bounds_.top() - corners.top(), bounds_.bottom() - corners.bottom()));
    return pos() + allowed;
  }
  if (change == ItemPositionHasChanged) {
    // Lets the release handler tell a drag from a plain click, which ends without edit_finished.
    moved_ = true;
    Q_EMIT geometry_changed();
  }
  return QGraphicsObject::itemChange(change, value);
}

void AnalyticsShape::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (!interactive_ || event->button() != Qt::LeftButton) return event->ignore();
  moved_ = false;
  // Sent before the base class sees the press: a slot that selects the shape during the signal
  // makes it movable in time for the same press to start a drag.
  Q_EMIT clicked();
  QGraphicsObject::mousePressEvent(event);
}

void AnalyticsShape::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  QGraphicsObject::mouseReleaseEvent(event);
  if (moved_) Q_EMIT edit_finished();
  moved_ = false;
}

void AnalyticsShape::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
  hovered_ = interactive_;
  update();
  QGraphicsObject::hoverEnterEvent(event);
}

void AnalyticsShape::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
  hovered_ = false;
  update();
  QGraphicsObject::hoverLeaveEvent(event);
}

}  // namespace corvexa::pipelines
