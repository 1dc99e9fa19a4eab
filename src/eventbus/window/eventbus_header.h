#pragma once
// The head of the event-bus window: the device's name, what the window is
// for, the reminder that nothing reaches the device before "Save", and the
// Save button, busy while an upload runs. Event-loop thread only.

#include <QWidget>
#include <chrono>

class QLabel;

namespace corvexa::inputs {
class BusyPushButton;
}

namespace corvexa::eventbus {

class EventbusHeader : public QWidget {
  Q_OBJECT
public:
  EventbusHeader(const QString& device_name, std::chrono::milliseconds busy_minimum,
                 QWidget* parent = nullptr);

  void set_busy();
  void finish_busy();
  bool is_busy() const;

  QLabel* name_label() const { return name_label_; }
  QLabel* note_label() const { return note_label_; }
  inputs::BusyPushButton* save_button() const { return save_button_; }

Q_SIGNALS:
  void save_requested();

private:
  QLabel* name_label_;
  QLabel* note_label_;
  inputs::BusyPushButton* save_button_;
};

}  // namespace corvexa::eventbus
