/*
 * Sets up the region page on top of the shared kind page, adding a polygon manipulator and the
 * inverse switch.
 */
#include "pipelines/analytics/roi_filtering_widget.h"

#include "config/checkbox_active.h"
#include "pipelines/analytics/active_poly_roi_manipulator.h"
#include "pipelines/analytics/analytics_editor_context.h"

namespace corvexa::pipelines {

RoiFilteringWidget::RoiFilteringWidget(AnalyticsEditorContext* context, QWidget* parent)
    : AnalyticsKindPage(context, AnalyticsKind::ROI,
                        {{"enable", "0"}, {"inverse-roi", "0"}, {"class-id", "-1"}}, parent) {
  // The manipulator class also serves the overcrowding page, so the kind passed here must match
  // the one given to the base.
  build(new ActivePolyRoiManipulator(context, AnalyticsKind::ROI, this));
  add_control(new config::CheckboxActive(this, context->manager, context->analytics_name, section(),
                                         "inverse-roi", false, QStringLiteral("Inversed roi")));
}

}  // namespace corvexa::pipelines
