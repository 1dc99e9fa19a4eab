/*
 * Shows a running operation by disabling the button and setting a style property, and delays the
 * return to normal with a single-shot timer started by finish().
 */
#include "inputs/editor/busy_push_button.h"

#include "widgets/stylable.h"

namespace corvexa::inputs {

BusyPushButton::BusyPushButton(const QString& text, std::chrono::milliseconds minimum,
                               QWidget* parent)
    : QPushButton(text, parent) {
  restore_.setSingleShot(true);
  restore_.setInterval(minimum);
  connect(&restore_, &QTimer::timeout, this, &BusyPushButton::restore);
}

void BusyPushButton::set_busy() {
  // Drops a restore still pending from an earlier finish(), which would otherwise end the new busy
  // state too early.
  restore_.stop();
  busy_ = true;
  setEnabled(false);
  set_stylable_element_property(this, "busy", true);
}

void BusyPushButton::finish() {
  if (!busy_) return;
  restore_.start();
}

void BusyPushButton::restore() {
  busy_ = false;
  setEnabled(true);
  set_stylable_element_property(this, "busy", false);
}

}  // namespace corvexa::inputs
