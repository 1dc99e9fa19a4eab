/*
 * Makes a closed, editable region out of the shared shape. A press on a side of the selected
 * region becomes a new corner, and other presses go on to the base class for clicking and moving.
 * Adding and removing a corner both report the change first and the finished edit second, like a
 * completed drag.
 */
#include "pipelines/analytics/poly_line_roi_customized.h"

#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>
#include <algorithm>

#include "pipelines/analytics/analytics_constants.h"
#include "pipelines/analytics/shape_handle.h"

namespace corvexa::pipelines {

namespace {

double distance_to_segment(const QPointF& point, const QPointF& a, const QPointF& b) {
  const QPointF ab = b - a;
  const double length_squared = QPointF::dotProduct(ab, ab);
  if (length_squared <= 0) return QLineF(point, a).length();
  // Clamping keeps the nearest point on the segment: for a (0,0), b (10,0) and point (14,3), t
  // falls from 1.4 to 1 and the distance is 5.
  const double t = std::clamp(QPointF::dotProduct(point - a, ab) / length_squared, 0.0, 1.0);
  return QLineF(point, a + t * ab).length();
}

}  // namespace

PolyLineROICustomized::PolyLineROICustomized(const QList<QPointF>& points, const QRectF& bounds,
                                             QGraphicsItem* parent)
    : AnalyticsShape(points, bounds, parent) {}

QPolygonF PolyLineROICustomized::scene_polygon() const { return QPolygonF(scene_points()); }

QPainterPath PolyLineROICustomized::outline() const {
  QPainterPath path;
  const QList<QPointF> points = local_points();
  if (points.isEmpty()) return path;
  path.addPolygon(QPolygonF(points));
  path.closeSubpath();
  return path;
}

QPainterPath PolyLineROICustomized::shape() const {
  if (!is_edit_selected()) return AnalyticsShape::shape();
  return AnalyticsShape::shape().united(outline());
}

void PolyLineROICustomized::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->setPen(current_pen());
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(outline());
}

// Side i runs from corner i to the next, the last one back to corner 0. The first side within
// reach wins, even if a later one is closer.
int PolyLineROICustomized::side_at(const QPointF& local) const {
  const QList<QPointF> points = local_points();
  const double reach = PEN_WIDTH_EDIT + 3;
  for (int i = 0; i < points.size(); ++i)
    if (distance_to_segment(local, points[i], points[(i + 1) % points.size()]) <= reach) return i;
  return -1;
}

void PolyLineROICustomized::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (is_interactive() && is_edit_selected() && event->button() == Qt::LeftButton) {
    const int side = side_at(event->pos());
    if (side >= 0) {
      // In a triangle, a press on side 2 inserts at index 3, the end of the list, which is between
      // corners 2 and 0.
      insert_handle(side + 1, event->pos());
      corner_moved();
      corner_released();
      return event->accept();
    }
  }
  AnalyticsShape::mousePressEvent(event);
}

// The handle is deleted in here, so the caller must not use it afterwards.
void PolyLineROICustomized::remove_corner(ShapeHandle* handle) {
  if (!can_remove_corner()) return;
  for (int i = 0; i < corner_count(); ++i) {
    if (this->handle(i) != handle) continue;
    remove_handle(i);
    corner_moved();
    corner_released();
    return;
  }
}

}  // namespace corvexa::pipelines
