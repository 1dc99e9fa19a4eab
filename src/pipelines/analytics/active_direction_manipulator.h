#pragma once
// The direction vectors of a stream: start and end, pointing to the end.

#include "pipelines/analytics/abstract_active_manipulator.h"

namespace corvexa::pipelines {

class ActiveDirectionManipulator : public AbstractActiveManipulator {
  Q_OBJECT
public:
  explicit ActiveDirectionManipulator(AnalyticsEditorContext* context, QWidget* parent = nullptr);

protected:
  QList<AnalyticsShape*> create_shapes(const QList<QPointF>& points) const override;
  QStringList label_texts(const QString& name) const override { return {name}; }
  QList<QPointF> default_points(const QSize& space) const override;
  int min_points() const override { return 2; }
  QString delete_question(const QString& name) const override;
};

}  // namespace corvexa::pipelines
