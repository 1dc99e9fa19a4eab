#pragma once
// The inputs editor's header: the device name, what the window edits, the
// reminder that nothing reaches the device before "Save", and the "Save" and
// "Refresh" buttons with their busy states. Event-loop thread only.

#include <QJsonObject>
#include <QWidget>
#include <chrono>

class QLabel;

namespace corvexa::inputs {

class BusyPushButton;

class InputsEditorHeader : public QWidget {
  Q_OBJECT
public:
  InputsEditorHeader(const QJsonObject& config, std::chrono::milliseconds busy_minimum,
                     QWidget* parent = nullptr);

  BusyPushButton* save_button() const { return save_; }
  BusyPushButton* refresh_button() const { return refresh_; }
  QLabel* device_label() const { return device_; }

  void save_finished();
  void refresh_finished();

Q_SIGNALS:
  void save_requested();
  void refresh_requested();

private:
  QLabel* device_;
  BusyPushButton* save_;
  BusyPushButton* refresh_;
};

}  // namespace corvexa::inputs
