/*
 * Hosts a borrowed picture widget in a top-level window and turns keys, double clicks and closing
 * into one signal, leave_requested(). The window does not return the picture itself; the receiver
 * of the signal has to do that.
 */
#include "playback/live/full_screen_player_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "playback/live/async_painted_widget.h"

namespace corvexa::playback {

FullScreenPlayerWindow::FullScreenPlayerWindow(AsyncPaintedWidget* picture, QWidget* owner)
    : QWidget(owner, Qt::Window) {
  setWindowTitle(owner ? owner->window()->windowTitle() : QString());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Adding the picture to this layout reparents it, so it must be moved out before this window is
  // destroyed.
  layout->addWidget(picture);
  setFocusPolicy(Qt::StrongFocus);
  connect(picture, &AsyncPaintedWidget::double_clicked, this,
          &FullScreenPlayerWindow::leave_requested);
}

void FullScreenPlayerWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_F:
    case Qt::Key_F11:
    case Qt::Key_Escape:
      event->accept();
      Q_EMIT leave_requested();
      return;
    default: QWidget::keyPressEvent(event);
  }
}

void FullScreenPlayerWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  Q_EMIT leave_requested();
}

}  // namespace corvexa::playback
