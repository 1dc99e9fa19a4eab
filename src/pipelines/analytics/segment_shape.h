#pragma once
// A straight segment between two corner handles, for counting lines and
// direction vectors; with an arrow head at its end when it shows a direction.

#include "pipelines/analytics/analytics_shape.h"

namespace corvexa::pipelines {

class SegmentShape : public AnalyticsShape {
  Q_OBJECT
public:
  SegmentShape(const QPointF& start, const QPointF& end, const QRectF& bounds, bool with_arrow,
               QGraphicsItem* parent = nullptr);

  bool has_arrow() const { return with_arrow_; }
  // The head's three points in item coordinates: the end, then the two barbs.
  static QPolygonF arrow_head(const QPointF& start, const QPointF& end);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
  QPainterPath outline() const override;
  qreal paint_margin() const override;

private:
  bool with_arrow_;
};

}  // namespace corvexa::pipelines
