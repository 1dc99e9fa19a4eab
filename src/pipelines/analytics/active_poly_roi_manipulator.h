#pragma once
// The regions of the ROI or the OC kind: polygons, filled while selected
// (outside the polygon when the section inverts the region).

#include "pipelines/analytics/abstract_active_manipulator.h"

namespace corvexa::pipelines {

class ActivePolyRoiManipulator : public AbstractActiveManipulator {
  Q_OBJECT
public:
  ActivePolyRoiManipulator(AnalyticsEditorContext* context, AnalyticsKind kind,
                           QWidget* parent = nullptr);

protected:
  QList<AnalyticsShape*> create_shapes(const QList<QPointF>& points) const override;
  QStringList label_texts(const QString& name) const override;
  QList<QPointF> default_points(const QSize& space) const override;
  int min_points() const override { return 3; }
  QString delete_question(const QString& name) const override;
  void update_fill(ShapeRecord& record) override;

private:
  bool inverse() const;
};

}  // namespace corvexa::pipelines
