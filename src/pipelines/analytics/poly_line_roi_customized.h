#pragma once
// A region: a closed polygon through its corner handles. While it is
// selected for editing a left click on a side inserts a corner there, and a
// corner can be removed from its handle's menu while more than three remain.

#include "pipelines/analytics/analytics_shape.h"

namespace corvexa::pipelines {

class PolyLineROICustomized : public AnalyticsShape {
  Q_OBJECT
public:
  PolyLineROICustomized(const QList<QPointF>& points, const QRectF& bounds,
                        QGraphicsItem* parent = nullptr);

  QPolygonF scene_polygon() const;
  bool can_remove_corner() const { return is_edit_selected() && corner_count() > 3; }
  void remove_corner(ShapeHandle* handle);

  // Selected, the inside takes the drag that moves the whole region.
  QPainterPath shape() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
  QPainterPath outline() const override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
  // The side nearest to the point, when the point lies on it.
  int side_at(const QPointF& local) const;
};

}  // namespace corvexa::pipelines
