#pragma once
// The native window libVLC draws the video into, embedded in the player with
// QWidget::createWindowContainer (a native child widget beside a web view
// renders black). libVLC's own mouse and key handling is off, so the input
// arrives here and is passed on as signals. Black until libVLC draws.
// Event-loop thread only.

#include <QWindow>

class QBackingStore;

namespace corvexa::playback {

class VideoWindow : public QWindow {
  Q_OBJECT
public:
  VideoWindow();
  ~VideoWindow() override;

Q_SIGNALS:
  void mouse_pressed(QPoint position, Qt::MouseButton button);
  void mouse_moved(QPoint position, Qt::MouseButtons buttons);
  void mouse_released(Qt::MouseButton button);
  void double_clicked();
  void wheel_turned(int angle_delta);
  void key_pressed(int key);

protected:
  void exposeEvent(QExposeEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void paint_black();

  QBackingStore* backing_store_;
};

}  // namespace corvexa::playback
