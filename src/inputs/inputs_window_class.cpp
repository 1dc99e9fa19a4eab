/*
 * Connects the shell's window registry to the inputs editor and gives the editor a way to open the
 * camera assistant. Registration has to run before the shell can build a window of this class. The
 * factory then makes a new opener for each window and passes it along in the options.
 */
#include "inputs/inputs_window_class.h"

#include "inputs/assistant/help_camera_edit.h"
#include "inputs/editor/inputs_management.h"
#include "shell/app_services.h"
#include "shell/window_openers.h"

namespace corvexa::inputs {

CameraAssistantOpener camera_assistant_opener(const shell::AppServices& services) {
  // A handful of pointers to the application's services, copied.
  return [services](const CameraAssistantRequest& request) {
    auto* dialog = new HelpCameraEdit(request.manager, request.key, services, request.parent);
    // show() returns at once and nothing here keeps the pointer, so closing has to free the
    // dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->set_stream_cfg(request.document);
    // An empty callback is not connected; with the dialog as context, the connection ends with it.
    if (request.done) QObject::connect(dialog, &HelpCameraEdit::sig, dialog, request.done);
    dialog->show();
  };
}

void register_inputs_window_class() {
  shell::register_window_class(shell::INPUTS_WINDOW_CLASS,
                               [](const shell::AppServices& services, const QJsonObject& config,
                                  const QString& icon) -> shell::MainAreaWindow* {
                                 InputsEditorOptions options;
                                 options.open_assistant = camera_assistant_opener(services);
                                 return make_inputs_management(services, config, icon,
                                                               std::move(options));
                               });
}

}  // namespace corvexa::inputs
