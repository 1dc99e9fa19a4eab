#pragma once
// A push button that shows a running operation: disabled and restyled (style
// property "busy") from set_busy() until a fixed time after finish(), so a
// quick answer does not make it flicker. Event-loop thread only.

#include <QPushButton>
#include <QTimer>
#include <chrono>

namespace corvexa::inputs {

class BusyPushButton : public QPushButton {
  Q_OBJECT
public:
  BusyPushButton(const QString& text, std::chrono::milliseconds minimum, QWidget* parent = nullptr);

  void set_busy();
  // Ends the busy state once the minimum has passed since this call.
  void finish();
  bool is_busy() const { return busy_; }

private:
  void restore();

  QTimer restore_;
  bool busy_ = false;
};

}  // namespace corvexa::inputs
