#pragma once
// Makes the inputs editor known to the shell under its window class, so the
// device tree's "Video streams" item and layout restore can open it. The
// editor's "Help me" buttons open the camera setup assistant over it.

#include "inputs/editor/camera_assistant_request.h"

namespace corvexa::shell {
struct AppServices;
}

namespace corvexa::inputs {

// Opens the assistant as a modal dialog over the request's page; it deletes
// itself when closed and tells the page when the operator confirmed.
CameraAssistantOpener camera_assistant_opener(const shell::AppServices& services);

void register_inputs_window_class();

}  // namespace corvexa::inputs
