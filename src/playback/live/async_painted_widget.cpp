/*
 * Shows the latest picture at a steady rate, independent of when pictures arrive. A timer requests
 * repaints; each one copies the frame and times stored by set_frame, draws the frame, adds the
 * hatch unless live_ is set, then emits frame_painted. The same frame is therefore drawn and
 * announced again until a newer one replaces it.
 */
#include "playback/live/async_painted_widget.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace corvexa::playback {

namespace {

constexpr double HATCH_ANGLE_DEGREES = 60;
constexpr int HATCH_LINE_WIDTH = 8;
constexpr int HATCH_SPACING = 20;  // between lines, along the bottom edge

}  // namespace

AsyncPaintedWidget::AsyncPaintedWidget(QWidget* parent) : QWidget(parent) {
  qRegisterMetaType<FrameTimes>();
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(1000 / RENDERING_FPS);
  connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  timer_.start();
}

void AsyncPaintedWidget::set_frame(const QImage& frame, const FrameTimes& times) {
  std::lock_guard lock(frame_mutex_);
  frame_ = frame;
  times_ = times;
}

bool AsyncPaintedWidget::has_frame() const {
  std::lock_guard lock(frame_mutex_);
  return !frame_.isNull();
}

void AsyncPaintedWidget::set_live(bool live) {
  if (live_ == live) return;
  live_ = live;
  update();
}

void AsyncPaintedWidget::stop_rendering() { timer_.stop(); }

void AsyncPaintedWidget::paintEvent(QPaintEvent*) {
  QImage frame;
  std::optional<FrameTimes> times;
  {
    // Frame and times are copied together so that they match. QImage shares its pixels, so the
    // lock is brief and set_frame is not held up by the drawing.
    std::lock_guard lock(frame_mutex_);
    frame = frame_;
    times = times_;
  }
  QPainter painter(this);
  if (!frame.isNull()) {
    painter.fillRect(rect(), Qt::black);
    QSize fitted = frame.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame);
  }
  if (!live_) paint_hatch(painter);
  // Painting ends before the signal, so a directly connected receiver does not run while a painter
  // is active on this widget.
  painter.end();
  if (!frame.isNull()) Q_EMIT frame_painted(frame, times.value_or(FrameTimes{}));
}

void AsyncPaintedWidget::paint_hatch(QPainter& painter) const {
  const QColor opaque(HATCH_COLOR);
  // Same colour with zero alpha, so the fade changes only the opacity. Left of the gradient's
  // start Qt extends this first colour, which leaves the left half without a visible hatch.
  QColor clear = opaque;
  clear.setAlpha(0);
  QLinearGradient fade(width() / 2.0, 0, width(), 0);
  fade.setColorAt(0, clear);
  fade.setColorAt(1, opaque);
  painter.save();
  painter.setClipRect(rect());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QBrush(fade), HATCH_LINE_WIDTH, Qt::SolidLine, Qt::FlatCap));
  // Lines rising to the right: a line leaving the bottom edge at x reaches
  // the top edge at x + h / tan(60°); start far enough left that the top
  // left corner is covered too.
  const double h = height();
  // For h = 173, run is about 99.9, so the first line below starts at -100, the next multiple of
  // 20.
  const double run = h / std::tan(HATCH_ANGLE_DEGREES * M_PI / 180.0);
  for (double x = -std::ceil(run / HATCH_SPACING) * HATCH_SPACING; x <= width(); x += HATCH_SPACING)
    painter.drawLine(QPointF(x, h), QPointF(x + run, 0));
  painter.restore();
}

void AsyncPaintedWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  Q_EMIT double_clicked();
}

}  // namespace corvexa::playback
