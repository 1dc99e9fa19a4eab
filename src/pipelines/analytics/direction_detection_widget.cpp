/*
 * Sets up the direction page on top of the shared kind page, adding a direction manipulator and a
 * choice of mode bound to the page's section.
 */
#include "pipelines/analytics/direction_detection_widget.h"

#include "config/combobox_active.h"
#include "pipelines/analytics/active_direction_manipulator.h"
#include "pipelines/analytics/analytics_editor_context.h"

namespace corvexa::pipelines {

DirectionDetectionWidget::DirectionDetectionWidget(AnalyticsEditorContext* context, QWidget* parent)
    : AnalyticsKindPage(context, AnalyticsKind::DIR,
                        {{"enable", "0"}, {"mode", "loose"}, {"class-id", "-1"}}, parent) {
  build(new ActiveDirectionManipulator(context, this));
  // "loose" is given both here and in the mode entry handed to the base, so change the two
  // together.
  add_control(new config::ComboboxActive(
      this, context->manager, context->analytics_name, section(), "mode", QStringLiteral("loose"),
      QStringLiteral("Adherence of object direction with configured direction"),
      config::ComboboxActive::Values{
          {"loose", "loose"}, {"strict", "strict"}, {"balanced", "balanced"}}));
}

}  // namespace corvexa::pipelines
