/*
 * Paints a straight line and a filled triangle pointing to one of four sides, worked out from the
 * current size at each paint. head() gives the triangle and paintEvent draws the line up to its
 * base; both must treat a direction alike, with unknown values falling to RIGHT.
 */
#include "config/arrow_widget.h"

#include <QEvent>
#include <QPainter>
#include <QPolygonF>

namespace corvexa::config {

ArrowWidget::ArrowWidget(QWidget* parent, int line_width, Qt::PenStyle line_style, int arrow_width,
                         Direction direction)
    : QWidget(parent),
      line_width_(line_width),
      line_style_(line_style),
      arrow_width_(arrow_width),
      direction_(direction),
      color_(palette().color(QPalette::WindowText)) {
  // Twice the head's length by three times: 24 by 36 for the default 12.
  setMinimumSize(2 * arrow_width_, 3 * arrow_width_);
}

QPolygonF ArrowWidget::head() const {
  const qreal w = width();
  const qreal h = height();
  const qreal a = arrow_width_;
  const qreal half = a / 2;
  switch (direction_) {
    case LEFT: return QPolygonF{{0, h / 2}, {a, h / 2 - half}, {a, h / 2 + half}};
    case TOP: return QPolygonF{{w / 2, 0}, {w / 2 - half, a}, {w / 2 + half, a}};
    case BOTTOM: return QPolygonF{{w / 2, h}, {w / 2 - half, h - a}, {w / 2 + half, h - a}};
    // At 100 by 40 with a head of 12, the tip is (100, 20) and the base runs from (88, 14) to (88,
    // 26).
    case RIGHT:
    default: return QPolygonF{{w, h / 2}, {w - a, h / 2 - half}, {w - a, h / 2 + half}};
  }
}

void ArrowWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color_, line_width_, line_style_));
  const qreal w = width();
  const qreal h = height();
  const qreal a = arrow_width_;
  // The line stops at the head's base so a dashed style does not show through.
  switch (direction_) {
    case LEFT: painter.drawLine(QPointF(a, h / 2), QPointF(w, h / 2)); break;
    case TOP: painter.drawLine(QPointF(w / 2, a), QPointF(w / 2, h)); break;
    case BOTTOM: painter.drawLine(QPointF(w / 2, 0), QPointF(w / 2, h - a)); break;
    case RIGHT:
    default: painter.drawLine(QPointF(0, h / 2), QPointF(w - a, h / 2)); break;
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_);
  painter.drawPolygon(head());
}

void ArrowWidget::changeEvent(QEvent* event) {
  // The colour is a copy, so it is read again when the style or palette changes.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
    color_ = palette().color(QPalette::WindowText);
    update();
  }
  QWidget::changeEvent(event);
}

}  // namespace corvexa::config
