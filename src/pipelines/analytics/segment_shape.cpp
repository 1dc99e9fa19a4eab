/*
 * Draws a two-corner line, optionally with a filled arrow head at its second corner. The order of
 * the corners therefore sets the arrow's direction, and the head is computed from their current
 * positions at each paint.
 */
#include "pipelines/analytics/segment_shape.h"

#include <QPainter>
#include <QtMath>
#include <cmath>

#include "pipelines/analytics/analytics_constants.h"

namespace corvexa::pipelines {

SegmentShape::SegmentShape(const QPointF& start, const QPointF& end, const QRectF& bounds,
                           bool with_arrow, QGraphicsItem* parent)
    : AnalyticsShape({start, end}, bounds, parent), with_arrow_(with_arrow) {}

QPolygonF SegmentShape::arrow_head(const QPointF& start, const QPointF& end) {
  // The barbs open back toward the start, half the tip angle to each side.
  const double angle = qRadiansToDegrees(std::atan2(start.y() - end.y(), start.x() - end.x()));
  const double half_tip = ARROW_TIP_ANGLE / 2;
  auto barb = [&](double degrees) {
    const double radians = qDegreesToRadians(degrees);
    return end + QPointF(std::cos(radians), std::sin(radians)) * ARROW_HEAD_LENGTH;
  };
  return QPolygonF({end, barb(angle + half_tip), barb(angle - half_tip)});
}

QPainterPath SegmentShape::outline() const {
  QPainterPath path;
  const QList<QPointF> points = local_points();
  if (points.size() < 2) return path;
  path.moveTo(points[0]);
  path.lineTo(points[1]);
  return path;
}

// The barbs end ARROW_HEAD_LENGTH from the tip, so this much extra room holds the head whatever
// its direction.
qreal SegmentShape::paint_margin() const { return with_arrow_ ? ARROW_HEAD_LENGTH : 0; }

void SegmentShape::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QPen pen = current_pen();
  painter->setPen(pen);
  painter->drawPath(outline());
  const QList<QPointF> points = local_points();
  if (!with_arrow_ || points.size() < 2) return;
  // A fresh pen keeps the head's edge solid when the selected line is dotted.
  QPen head_pen(pen.color(), is_edit_selected() ? PEN_WIDTH_EDIT : PEN_WIDTH);
  painter->setPen(head_pen);
  painter->setBrush(pen.color());
  painter->drawPolygon(arrow_head(points[0], points[1]));
}

}  // namespace corvexa::pipelines
