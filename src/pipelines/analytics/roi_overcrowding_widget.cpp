/*
 * Sets up the overcrowding page on top of the shared kind page, adding a polygon manipulator and a
 * threshold field limited to whole numbers.
 */
#include "pipelines/analytics/roi_overcrowding_widget.h"

#include <QIntValidator>
#include <QLineEdit>

#include "config/line_edit_active.h"
#include "pipelines/analytics/active_poly_roi_manipulator.h"
#include "pipelines/analytics/analytics_editor_context.h"

namespace corvexa::pipelines {

RoiOvercrowdingWidget::RoiOvercrowdingWidget(AnalyticsEditorContext* context, QWidget* parent)
    : AnalyticsKindPage(context, AnalyticsKind::OC,
                        {{"enable", "0"}, {"object-threshold", "1"}, {"class-id", "-1"}}, parent) {
  build(new ActivePolyRoiManipulator(context, AnalyticsKind::OC, this));
  auto* threshold = new config::LineEditActive(
      this, context->manager, context->analytics_name, section(), "object-threshold", "1",
      QStringLiteral("No. of objects that will trigger overcrowding event"), {},
      QStringLiteral("1-200"));
  // The range repeats the "1-200" text above and must include the default of 1. The field is the
  // validator's parent and deletes it.
  threshold->set_validator(new QIntValidator(1, 200, threshold));
  add_control(threshold);
}

}  // namespace corvexa::pipelines
