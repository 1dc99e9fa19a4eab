#pragma once
// The counting lines of a stream, each with the direction vector that says
// which crossing counts: the vector's two points, then the line's two.

#include "pipelines/analytics/abstract_active_manipulator.h"

namespace corvexa::pipelines {

class ActiveLCManipulator : public AbstractActiveManipulator {
  Q_OBJECT
public:
  explicit ActiveLCManipulator(AnalyticsEditorContext* context, QWidget* parent = nullptr);

protected:
  QList<AnalyticsShape*> create_shapes(const QList<QPointF>& points) const override;
  QStringList label_texts(const QString& name) const override;
  QList<QPointF> default_points(const QSize& space) const override;
  int min_points() const override { return 4; }
  QString delete_question(const QString& name) const override;
};

// A segment from the centre of the space to a random point at most 300
// pixels away on each axis.
QList<QPointF> random_segment_from_centre(const QSize& space);

}  // namespace corvexa::pipelines
