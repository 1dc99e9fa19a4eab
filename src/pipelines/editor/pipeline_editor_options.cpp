/*
 * Supplies the dialogs used when nothing else is given: the question goes to Qt's modal message
 * box and returns the button pressed, the collision check passes the device record on, and neither
 * lambda captures any state.
 */
#include "pipelines/editor/pipeline_editor_options.h"

#include "config/potential_collisions_warnings_dialog.h"

namespace corvexa::pipelines {

PipelineEditorDialogs default_pipeline_editor_dialogs() {
  PipelineEditorDialogs dialogs;
  dialogs.question = [](QWidget* parent, const QString& title, const QString& text,
                        QMessageBox::StandardButtons buttons,
                        QMessageBox::StandardButton default_button) {
    return QMessageBox::question(parent, title, text, buttons, default_button);
  };
  dialogs.collisions = [](QWidget* parent, const QJsonObject& record) {
    config::check_for_potential_collisions(parent, record);
  };
  return dialogs;
}

}  // namespace corvexa::pipelines
