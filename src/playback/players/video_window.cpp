/*
 * Fills a raster window with black through a backing store and turns its input events into
 * signals. Expose and resize events both lead to the same painting routine, which runs only while
 * the window is exposed. Positions are rounded to whole pixels before they are emitted.
 */
#include "playback/players/video_window.h"

#include <QBackingStore>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace corvexa::playback {

VideoWindow::VideoWindow() : backing_store_(new QBackingStore(this)) {
  setSurfaceType(QSurface::RasterSurface);
}

// QBackingStore is not a QObject, so no parent deletes it.
VideoWindow::~VideoWindow() { delete backing_store_; }

void VideoWindow::exposeEvent(QExposeEvent*) {
  if (isExposed()) paint_black();
}

void VideoWindow::resizeEvent(QResizeEvent*) {
  // The store has to match the new window size before anything is painted into it.
  backing_store_->resize(size());
  if (isExposed()) paint_black();
}

void VideoWindow::paint_black() {
  const QRect area(QPoint(0, 0), size());
  if (area.isEmpty()) return;
  backing_store_->beginPaint(area);
  {
    // The inner scope destroys the painter before endPaint(), which needs painting on the device
    // to be finished.
    QPainter painter(backing_store_->paintDevice());
    painter.fillRect(area, Qt::black);
  }
  backing_store_->endPaint();
  backing_store_->flush(area);
}

void VideoWindow::mousePressEvent(QMouseEvent* event) {
  Q_EMIT mouse_pressed(event->position().toPoint(), event->button());
}

void VideoWindow::mouseMoveEvent(QMouseEvent* event) {
  Q_EMIT mouse_moved(event->position().toPoint(), event->buttons());
}

void VideoWindow::mouseReleaseEvent(QMouseEvent* event) { Q_EMIT mouse_released(event->button()); }

void VideoWindow::mouseDoubleClickEvent(QMouseEvent*) { Q_EMIT double_clicked(); }

void VideoWindow::wheelEvent(QWheelEvent* event) { Q_EMIT wheel_turned(event->angleDelta().y()); }

void VideoWindow::keyPressEvent(QKeyEvent* event) { Q_EMIT key_pressed(event->key()); }

}  // namespace corvexa::playback
