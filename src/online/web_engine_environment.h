#pragma once
// Process-wide preparation of the embedded browser engine, done once before
// the QApplication exists.

namespace corvexa::online {

// The engine's sandbox stays on for normal users. Chromium refuses to start
// as root with it, so only then is it turned off (and the log says so).
// Returns whether it was turned off. Call before the QApplication is made.
bool disable_web_sandbox_when_root();

}  // namespace corvexa::online
