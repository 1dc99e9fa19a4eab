/*
 * Supplies the direction kind's part of the shared rule list: one arrow per rule, built from a
 * start and an end point. A new rule gets the same random segment that the counting lines use.
 */
#include "pipelines/analytics/active_direction_manipulator.h"

#include "pipelines/analytics/active_lc_manipulator.h"
#include "pipelines/analytics/analytics_editor_context.h"
#include "pipelines/analytics/segment_shape.h"

namespace corvexa::pipelines {

ActiveDirectionManipulator::ActiveDirectionManipulator(AnalyticsEditorContext* context,
                                                       QWidget* parent)
    : AbstractActiveManipulator(context, AnalyticsKind::DIR, parent) {}

QList<AnalyticsShape*> ActiveDirectionManipulator::create_shapes(
    const QList<QPointF>& points) const {
  // An empty list tells the caller that the points do not fit, so three points draw nothing rather
  // than a partial arrow.
  if (points.size() != 2) return {};
  const QRectF bounds(QPointF(0, 0), QSizeF(context().img_size));
  return {new SegmentShape(points[0], points[1], bounds, true)};
}

QList<QPointF> ActiveDirectionManipulator::default_points(const QSize& space) const {
  return random_segment_from_centre(space);
}

QString ActiveDirectionManipulator::delete_question(const QString& name) const {
  return QStringLiteral("Really delete direction %1?").arg(name);
}

}  // namespace corvexa::pipelines
