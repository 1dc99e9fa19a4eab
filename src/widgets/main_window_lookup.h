#pragma once
// Finding the console's main window among the application's top-level
// widgets, for the few places that must reach it without being handed it.
// Event-loop thread only.

class QMainWindow;

namespace corvexa {

// The first top-level main window whose class is App, or nullptr.
QMainWindow* findMainWindow();

}  // namespace corvexa
