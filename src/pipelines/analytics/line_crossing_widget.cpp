/*
 * Sets up the line crossing page on top of the shared kind page, adding a line manipulator, a mode
 * choice and an extended switch, both bound to the page's section.
 */
#include "pipelines/analytics/line_crossing_widget.h"

#include "config/checkbox_active.h"
#include "config/combobox_active.h"
#include "pipelines/analytics/active_lc_manipulator.h"
#include "pipelines/analytics/analytics_editor_context.h"

namespace corvexa::pipelines {

LineCrossingWidget::LineCrossingWidget(AnalyticsEditorContext* context, QWidget* parent)
    : AnalyticsKindPage(context, AnalyticsKind::LC,
                        {{"enable", "0"}, {"extended", "0"}, {"mode", "loose"}, {"class-id", "-1"}},
                        parent) {
  build(new ActiveLCManipulator(context, this));
  add_control(new config::ComboboxActive(
      this, context->manager, context->analytics_name, section(), "mode", QStringLiteral("loose"),
      QStringLiteral("Adherence of object direction with configured direction"),
      config::ComboboxActive::Values{
          {"loose", "loose"}, {"strict", "strict"}, {"balanced", "balanced"}}));
  // The false here and the "0" for the same key in the base's list express one default; change
  // them together, as with "loose" for the mode.
  add_control(new config::CheckboxActive(this, context->manager, context->analytics_name, section(),
                                         "extended", false, QStringLiteral("Extended")));
}

}  // namespace corvexa::pipelines
