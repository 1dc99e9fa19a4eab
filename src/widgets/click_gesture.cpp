/*
 * Remembers in pressed_ whether the latest press was the left button; every release clears it, so
 * one press can give at most one click.
 */
#include "widgets/click_gesture.h"

#include <QMouseEvent>
#include <QWidget>

namespace corvexa {

void ClickGesture::press(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

bool ClickGesture::release(QMouseEvent* event, const QWidget& widget) {
  event->accept();
  const bool click = pressed_ && event->button() == Qt::LeftButton &&
                     widget.rect().contains(event->position().toPoint());
  pressed_ = false;
  return click;
}

}  // namespace corvexa
