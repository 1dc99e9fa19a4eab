/*
 * Draws an on/off switch of fixed size from the widget's palette. QAbstractButton keeps the
 * checked state and handles clicks and keys; the code here supplies the size, the hit area and the
 * painting, all based on the same track measures.
 */
#include "shell/toggle_switch.h"

#include <QPainter>
#include <QPalette>

namespace corvexa::shell {

namespace {
constexpr int TRACK_WIDTH = 40;
constexpr int TRACK_HEIGHT = 20;
constexpr int KNOB_MARGIN = 3;
}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::StrongFocus);
}

QSize ToggleSwitch::sizeHint() const { return {TRACK_WIDTH + 4, TRACK_HEIGHT + 4}; }

QSize ToggleSwitch::minimumSizeHint() const { return sizeHint(); }

QRectF ToggleSwitch::track_rect() const {
  const QRectF area = rect();
  const QSizeF size(TRACK_WIDTH, TRACK_HEIGHT);
  // At the hinted size of 44 x 24 the track starts at (2, 2) and ends at x = 42.
  return QRectF(QPointF(area.left() + 2, area.center().y() - size.height() / 2), size);
}

bool ToggleSwitch::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& pal = palette();
  const QRectF track = track_rect();
  const qreal radius = track.height() / 2;

  // The track takes the highlight colour when on, so the state reads at a
  // glance in every theme; disabled switches fade both parts.
  QColor track_color = isChecked() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid);
  QColor knob_color = pal.color(QPalette::Light);
  if (!isEnabled()) {
    track_color.setAlphaF(0.4);
    knob_color.setAlphaF(0.6);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(track_color);
  painter.drawRoundedRect(track, radius, radius);

  // The knob is 20 - 2 * 3 = 14 wide; at the hinted size its left edge is at 5 when off and at 42
  // - 3 - 14 = 25 when on.
  const qreal knob_size = track.height() - 2 * KNOB_MARGIN;
  const qreal knob_x =
      isChecked() ? track.right() - KNOB_MARGIN - knob_size : track.left() + KNOB_MARGIN;
  painter.setBrush(knob_color);
  painter.drawEllipse(QRectF(knob_x, track.top() + KNOB_MARGIN, knob_size, knob_size));

  if (hasFocus()) {
    // Without this reset the ring would be filled with the knob's colour and cover the switch.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
    painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
  }
}

}  // namespace corvexa::shell
