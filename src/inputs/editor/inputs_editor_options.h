#pragma once
// What the inputs editor takes from its maker besides the device: the camera
// setup assistant's opener, the delays that make the window feel settled
// (tests shorten them) and the places where it stops to ask the user, which
// tests answer instead of a person. Event-loop thread only.

#include <QJsonObject>
#include <QMessageBox>
#include <QString>
#include <chrono>
#include <functional>

#include "inputs/editor/camera_assistant_request.h"

class QWidget;

namespace corvexa::inputs {

struct InputsEditorDialogs {
  std::function<QMessageBox::StandardButton(
      QWidget* parent, const QString& title, const QString& text,
      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)>
      question;
  std::function<void(QWidget* parent, const QString& title, const QString& text)> warning;
  // Tells about other open editors of the same device (a modal dialog).
  std::function<void(QWidget* parent, const QJsonObject& record)> collisions;
};

// The real Qt message boxes and the configuration area's collision dialog.
InputsEditorDialogs default_inputs_editor_dialogs();

struct InputsEditorOptions {
  CameraAssistantOpener open_assistant;
  // A busy button stays busy this long after its end was requested, so a
  // quick answer does not flicker.
  std::chrono::milliseconds busy_minimum{1000};
  // The collision check waits until the loaded window has been painted.
  std::chrono::milliseconds collision_check_delay{100};
  // Empty members take the defaults.
  InputsEditorDialogs dialogs;
};

}  // namespace corvexa::inputs
