#pragma once
// Makes the event-bus window known to the shell under its window class, so
// the device tree's "Alerts and notifications" item, the pipeline overview's
// box and layout restore can open it. Its two main tabs come from the makers
// given here; without them the window shows neither.

#include "eventbus/window/eventbus_window_options.h"

namespace corvexa::eventbus {

void register_eventbus_window_class(EventbusTabMaker alerts_tab = {},
                                    EventbusTabMaker channels_tab = {});

}  // namespace corvexa::eventbus
