#pragma once
// The event-bus window's two editing tabs as the console builds them: the
// alerts management window with the basic-mode builder, and the
// notification channels window.

#include "eventbus/window/eventbus_window_options.h"

namespace corvexa::eventbus {

EventbusTabMaker make_alerts_tab();
EventbusTabMaker make_channels_tab();

}  // namespace corvexa::eventbus
