#pragma once
// A left click on a widget that handles its own mouse: the widget takes the
// press (so the release comes back to it rather than to a parent) and counts
// a left release inside itself after that press as the click. Tiles and list
// items share it.

class QMouseEvent;
class QWidget;

namespace corvexa {

class ClickGesture {
public:
  // Both take the event.
  void press(QMouseEvent* event);
  // True when this release ends a left click inside `widget`.
  bool release(QMouseEvent* event, const QWidget& widget);

private:
  bool pressed_ = false;
};

}  // namespace corvexa
