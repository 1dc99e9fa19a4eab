#pragma once
// Makes the web windows known to the window openers and layout restore. The
// windows themselves come from the web library, loaded when the first one
// is made (see WebLibraryLoader).

namespace corvexa::online {

// Registers "GrafanaWindow" and gives the openers the Grafana address for
// the desktop's browser. Event-loop thread, before any window is opened.
void register_web_window_classes();

}  // namespace corvexa::online
