#pragma once
// A corner of a rule shape: a small square the operator drags; it never
// leaves the coordinate space, and it tells its shape of every move.

#include <QGraphicsRectItem>

namespace corvexa::pipelines {

class AnalyticsShape;

class ShapeHandle : public QGraphicsRectItem {
public:
  ShapeHandle(AnalyticsShape* shape, const QPointF& local);

  // The corner's place in scene coordinates.
  QPointF scene_corner() const { return scenePos(); }

protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
  AnalyticsShape* shape_;
  bool moved_ = false;
};

}  // namespace corvexa::pipelines
