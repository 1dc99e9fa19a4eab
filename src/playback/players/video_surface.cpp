/*
 * Shows a player's picture in one of two ways, fixed at construction by the Qt platform plugin. In
 * native mode a child window fills the widget, libVLC gets its handle, and the window's input
 * signals are passed through. In memory mode libVLC delivers frames to the sink, whose notifier
 * queues a repaint, and painting takes the latest frame and scales it. The widget's own mouse and
 * wheel handlers emit the same signals as the child window.
 */
#include "playback/players/video_surface.h"

#include <vlc/vlc.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "playback/players/video_window.h"

namespace corvexa::playback {

VideoSurface::Mode VideoSurface::platform_mode() {
  const QString platform = QGuiApplication::platformName();
  // These are the platforms whose window handles attach can pass to libVLC; every other platform
  // name falls through to memory mode.
  if (platform == QLatin1String("xcb") || platform == QLatin1String("windows") ||
      platform == QLatin1String("cocoa"))
    return Mode::NATIVE_WINDOW;
  return Mode::MEMORY;
}

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent), mode_(platform_mode()) {
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(16, 16);
  if (mode_ == Mode::NATIVE_WINDOW) {
    window_ = new VideoWindow();
    container_ = QWidget::createWindowContainer(window_, this);
    container_->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container_);
    // Input over the embedded window goes to that window and not to this widget's handlers, so its
    // signals are chained to the surface's own.
    connect(window_, &VideoWindow::mouse_pressed, this, &VideoSurface::mouse_pressed);
    connect(window_, &VideoWindow::mouse_moved, this, &VideoSurface::mouse_moved);
    connect(window_, &VideoWindow::mouse_released, this, &VideoSurface::mouse_released);
    connect(window_, &VideoWindow::double_clicked, this, &VideoSurface::double_clicked);
    connect(window_, &VideoWindow::wheel_turned, this, &VideoSurface::wheel_turned);
    connect(window_, &VideoWindow::key_pressed, this, &VideoSurface::key_pressed);
  } else {
    QPointer<VideoSurface> self(this);
    sink_.set_notify([self] {
      // A widget may be updated only on its own thread, so the repaint is queued there. Updates
      // still pending merge into one paint, so a frame can be skipped when new ones arrive
      // quickly.
      QMetaObject::invokeMethod(
          self.data(),
          [self] {
            if (self) self->update();
          },
          Qt::QueuedConnection);
    });
  }
}

VideoSurface::~VideoSurface() { sink_.set_notify({}); }

void VideoSurface::attach(libvlc_media_player_t* player) {
  if (mode_ == Mode::MEMORY) {
    sink_.attach(player);
    return;
  }
#if defined(Q_OS_WIN)
  libvlc_media_player_set_hwnd(player, reinterpret_cast<void*>(window_->winId()));
#elif defined(Q_OS_MACOS)
  libvlc_media_player_set_nsobject(player, reinterpret_cast<void*>(window_->winId()));
#else
  // winId() creates the native window if there is none yet. X11 window ids fit in 32 bits, hence
  // the narrowing.
  libvlc_media_player_set_xwindow(player, static_cast<uint32_t>(window_->winId()));
#endif
}

QSize VideoSurface::video_area_size() const {
  // Qt sizes are in logical pixels: an 800x600 widget at a ratio of 1.5 gives 1200x900.
  const qreal ratio = devicePixelRatioF();
  return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

bool VideoSurface::has_video_focus() const {
  // The embedded window takes focus as a QWindow, which QWidget::hasFocus() does not report, so
  // the application's focus window is compared as well.
  return (window_ && QGuiApplication::focusWindow() == window_) ||
         (container_ && container_->hasFocus()) || hasFocus();
}

void VideoSurface::set_video_size(QSize size) {
  // An empty size does not clear the stored one, so the last known aspect ratio stays in use.
  if (size.isEmpty() || size == video_size_) return;
  video_size_ = size;
  if (mode_ == Mode::MEMORY) update();
}

void VideoSurface::paintEvent(QPaintEvent*) {
  if (mode_ != Mode::MEMORY) return;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const QImage frame = sink_.latest_frame();
  if (frame.isNull()) return;
  // Until a source size is known, the frame's own size sets the shape. A 1920x1080 source in a
  // 640x480 widget is fitted to 640x360 and drawn from y = 60, leaving black bars above and below.
  const QSize source = video_size_.isEmpty() ? frame.size() : video_size_;
  const QSize fitted = source.scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                     fitted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, frame);
}

void VideoSurface::mousePressEvent(QMouseEvent* event) {
  Q_EMIT mouse_pressed(event->position().toPoint(), event->button());
}

void VideoSurface::mouseMoveEvent(QMouseEvent* event) {
  Q_EMIT mouse_moved(event->position().toPoint(), event->buttons());
}

void VideoSurface::mouseReleaseEvent(QMouseEvent* event) { Q_EMIT mouse_released(event->button()); }

void VideoSurface::mouseDoubleClickEvent(QMouseEvent*) { Q_EMIT double_clicked(); }

void VideoSurface::wheelEvent(QWheelEvent* event) { Q_EMIT wheel_turned(event->angleDelta().y()); }

}  // namespace corvexa::playback
