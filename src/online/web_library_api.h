#pragma once
// What the web library (the windows with the embedded browser, a shared
// library of its own so the browser engine is loaded only when the first web
// window opens) hands to the console: one C entry point giving this table.

#include "shell/window_library.h"

namespace corvexa::online {

// Raised whenever the table changes, so a stale library is refused.
inline constexpr int WEB_LIBRARY_API_VERSION = 3;
inline constexpr const char* WEB_LIBRARY_ENTRY = "corvexa_web_library_api";

using WebLibraryApi = shell::WindowLibraryApi;

}  // namespace corvexa::online
