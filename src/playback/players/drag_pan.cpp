/*
 * Compares each position with the one before, adds a fixed step per axis to a running sum and
 * returns that sum once per batch; press and release both discard an unfinished batch.
 */
#include "playback/players/drag_pan.h"

namespace corvexa::playback {

namespace {

double direction_step(int from, int to) {
  if (to > from) return -DragPan::STEP;
  if (to < from) return DragPan::STEP;
  return 0.0;
}

}  // namespace

void DragPan::press(QPoint position) {
  dragging_ = true;
  last_ = position;
  sum_ = {};
  moves_ = 0;
}

std::optional<QPoint> DragPan::move(QPoint position) {
  if (!dragging_) return std::nullopt;
  sum_ += QPointF(direction_step(last_.x(), position.x()), direction_step(last_.y(), position.y()));
  last_ = position;
  if (++moves_ < MOVES_PER_PAN) return std::nullopt;
  // The casts cut towards zero: eleven moves to the right sum to -16.5 and pan by -16.
  const QPoint pan(static_cast<int>(sum_.x()), static_cast<int>(sum_.y()));
  sum_ = {};
  moves_ = 0;
  return pan;
}

void DragPan::release() {
  dragging_ = false;
  sum_ = {};
  moves_ = 0;
}

}  // namespace corvexa::playback
