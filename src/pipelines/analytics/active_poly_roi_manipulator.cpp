/*
 * Supplies the region kinds' part of the shared rule list: one polygon per rule, plus a fill that
 * exists only while the rule is selected. The fill is a separate item on the view, held by the
 * record and rebuilt from the polygon's current outline on each update_fill call.
 */
#include "pipelines/analytics/active_poly_roi_manipulator.h"

#include <QGraphicsPathItem>
#include <QRandomGenerator>

#include "config/raw_config_parser_notifable.h"
#include "pipelines/analytics/analytics_editor_context.h"
#include "pipelines/analytics/graphics_widget.h"
#include "pipelines/analytics/poly_line_roi_customized.h"

namespace corvexa::pipelines {

ActivePolyRoiManipulator::ActivePolyRoiManipulator(AnalyticsEditorContext* context,
                                                   AnalyticsKind kind, QWidget* parent)
    : AbstractActiveManipulator(context, kind, parent) {}

QList<AnalyticsShape*> ActivePolyRoiManipulator::create_shapes(const QList<QPointF>& points) const {
  if (points.size() < min_points()) return {};
  const QRectF bounds(QPointF(0, 0), QSizeF(context().img_size));
  return {new PolyLineROICustomized(points, bounds)};
}

QStringList ActivePolyRoiManipulator::label_texts(const QString& name) const { return {name}; }

QList<QPointF> ActivePolyRoiManipulator::default_points(const QSize& space) const {
  const QPointF centre(space.width() / 2, space.height() / 2);
  // The side is 100 to 200 pixels, and the centre is the square's first corner, not its middle.
  const int side = QRandomGenerator::global()->bounded(100, 201);
  return {centre, centre + QPointF(side, 0), centre + QPointF(side, side),
          centre + QPointF(0, side)};
}

QString ActivePolyRoiManipulator::delete_question(const QString& name) const {
  return QStringLiteral("Really delete region %1?").arg(name);
}

bool ActivePolyRoiManipulator::inverse() const {
  // A missing document, section or key means not inverted, and so does a value other than exactly
  // "1".
  auto* doc = document();
  return doc && doc->has_section(section()) && doc->get(section(), "inverse-roi", "0") == "1";
}

void ActivePolyRoiManipulator::update_fill(ShapeRecord& record) {
  if (!record.selected || record.shapes.isEmpty()) {
    // The item leaves the view before it is deleted, and the pointer is cleared so that a later
    // selection creates a new one.
    if (record.fill && context().view) context().view->remove_item(record.fill);
    delete record.fill;
    record.fill = nullptr;
    return;
  }
  // The cast holds because create_shapes here puts nothing but this type into a record.
  auto* polygon = static_cast<PolyLineROICustomized*>(record.shapes.first());
  QPainterPath path;
  path.addPolygon(polygon->scene_polygon());
  path.closeSubpath();
  if (inverse()) {
    // Inverted regions fill the whole coordinate space minus the polygon.
    QPainterPath whole;
    whole.addRect(QRectF(QPointF(0, 0), QSizeF(context().img_size)));
    path = whole.subtracted(path);
  }
  if (!record.fill) {
    record.fill = new QGraphicsPathItem;  // owned by the record
    record.fill->setPen(Qt::NoPen);
    // Taking no mouse buttons and lying one level below the polygon keeps the fill from catching
    // clicks meant for the shape.
    record.fill->setAcceptedMouseButtons(Qt::NoButton);
    record.fill->setZValue(polygon->zValue() - 1);
    context().view->add_item(record.fill);
  }
  QColor colour = record.color;
  // Half the outline's opacity: 244 gives 122 when active, 60 gives 30 when not.
  colour.setAlpha(alpha() / 2);
  record.fill->setBrush(colour);
  record.fill->setPath(path);
}

}  // namespace corvexa::pipelines
