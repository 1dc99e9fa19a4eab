/*
 * Supplies the counting line kind's part of the shared rule list. Each rule is two segments made
 * from four points, and shapes, labels and default points all keep the same order: vector first,
 * then line.
 */
#include "pipelines/analytics/active_lc_manipulator.h"

#include <QRandomGenerator>

#include "pipelines/analytics/analytics_editor_context.h"
#include "pipelines/analytics/segment_shape.h"

namespace corvexa::pipelines {

QList<QPointF> random_segment_from_centre(const QSize& space) {
  const QPointF centre(space.width() / 2, space.height() / 2);
  auto* random = QRandomGenerator::global();
  // The upper bound is exclusive, so 301 lets an offset reach 300; each axis is drawn separately.
  const QPointF offset(random->bounded(-300, 301), random->bounded(-300, 301));
  return {centre, centre + offset};
}

ActiveLCManipulator::ActiveLCManipulator(AnalyticsEditorContext* context, QWidget* parent)
    : AbstractActiveManipulator(context, AnalyticsKind::LC, parent) {}

QList<AnalyticsShape*> ActiveLCManipulator::create_shapes(const QList<QPointF>& points) const {
  if (points.size() != 4) return {};
  const QRectF bounds(QPointF(0, 0), QSizeF(context().img_size));
  // Only the vector passes true as the last argument, as direction rules do; the counting line
  // passes false.
  return {new SegmentShape(points[0], points[1], bounds, true),
          new SegmentShape(points[2], points[3], bounds, false)};
}

QStringList ActiveLCManipulator::label_texts(const QString& name) const {
  return {name + " direction", name};
}

QList<QPointF> ActiveLCManipulator::default_points(const QSize& space) const {
  // Two separate draws give four points, and both segments start at the centre.
  return random_segment_from_centre(space) + random_segment_from_centre(space);
}

QString ActiveLCManipulator::delete_question(const QString& name) const {
  return QStringLiteral("Really delete direction %1?").arg(name);
}

}  // namespace corvexa::pipelines
