#pragma once
// The program's entry routine: logging and fault dumps first, then the
// application, splash, fonts and theme, the main window and the event loop.

namespace corvexa {

int run_console(int argc, char** argv);

}  // namespace corvexa
