#pragma once
// The common part of the drawn rule shapes: corners as draggable handles
// kept inside the coordinate space, a whole-shape move while selected for
// editing, the colours of the active and inactive page, and notifications
// when the operator clicks the shape or finishes changing it. Event-loop
// thread only.

#include <QColor>
#include <QGraphicsObject>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QRectF>

namespace corvexa::pipelines {

class ShapeHandle;

class AnalyticsShape : public QGraphicsObject {
  Q_OBJECT
public:
  AnalyticsShape(const QList<QPointF>& points, const QRectF& bounds,
                 QGraphicsItem* parent = nullptr);

  // Corners in scene coordinates, in order.
  QList<QPointF> scene_points() const;
  int corner_count() const { return static_cast<int>(handles_.size()); }
  ShapeHandle* handle(int index) const { return handles_.value(index); }
  const QRectF& bounds() const { return bounds_; }

  // The colour with the page's alpha; handles get the opaque colour.
  void set_colour(const QColor& colour);
  const QColor& colour() const { return colour_; }
  // Only the active page's shapes take clicks and show hover highlights.
  void set_interactive(bool interactive);
  bool is_interactive() const { return interactive_; }
  // Selected for editing: movable as a whole, dotted wider pen.
  void set_edit_selected(bool selected);
  bool is_edit_selected() const { return edit_selected_; }

  QRectF boundingRect() const override;
  QPainterPath shape() const override;

  // Called by a handle while it is dragged and when it is released.
  void corner_moved();
  void corner_released();

Q_SIGNALS:
  void clicked();
  // Any change of the outline, during a drag too.
  void geometry_changed();
  // A drag of a corner or of the whole shape ended.
  void edit_finished();

protected:
  // Corners in item coordinates.
  QList<QPointF> local_points() const;
  QPen current_pen() const;
  // The outline the shape strokes; a polygon closes it.
  virtual QPainterPath outline() const = 0;
  // Extra room around the outline the painting needs (arrow heads).
  virtual qreal paint_margin() const { return 0; }
  void insert_handle(int index, const QPointF& local);
  void remove_handle(int index);

  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
  void geometry_about_to_change();

  QList<ShapeHandle*> handles_;
  QRectF bounds_;
  QRectF cached_bounds_;
  QColor colour_{Qt::red};
  bool interactive_ = true;
  bool edit_selected_ = false;
  bool hovered_ = false;
  bool moved_ = false;
};

}  // namespace corvexa::pipelines
