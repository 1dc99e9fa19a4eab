/*
 * Two factories whose capture-free lambdas build a tab's widget only when called, taking the
 * manager, and for channels also the journal, from the context passed in.
 */
#include "eventbus/window/eventbus_tab_makers.h"

#include "eventbus/alerts/alerts_management_widget.h"
#include "eventbus/basic/make_basic_mode_builder.h"
#include "eventbus/channels/notifiers_management_widget.h"

namespace corvexa::eventbus {

EventbusTabMaker make_alerts_tab() {
  return [](const EventbusTabContext& context, QWidget* parent) -> QWidget* {
    AlertsManagementOptions options;
    // Must be set before the options are moved into the widget.
    options.basic_builder = make_basic_mode_builder();
    return new AlertsManagementWidget(context.manager, std::move(options), parent);
  };
}

EventbusTabMaker make_channels_tab() {
  return [](const EventbusTabContext& context, QWidget* parent) -> QWidget* {
    return new NotifiersManagementWidget(parent, context.journal, context.manager);
  };
}

}  // namespace corvexa::eventbus
