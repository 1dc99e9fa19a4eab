#pragma once
// Turns a left-button drag over the video into pans: every move counts only
// its direction (-1.5 per axis for a move right or down, +1.5 for left or
// up), and more than ten collected moves are handed over as one pan of their
// truncated sums, so a drag costs one crop change per eleven moves.
// A plain value of the event-loop thread.

#include <QPoint>
#include <QPointF>
#include <optional>

namespace corvexa::playback {

class DragPan {
public:
  static constexpr double STEP = 1.5;
  static constexpr int MOVES_PER_PAN = 11;

  void press(QPoint position);
  // The pan to apply now, if this move completed a batch.
  std::optional<QPoint> move(QPoint position);
  void release();
  bool dragging() const { return dragging_; }

private:
  bool dragging_ = false;
  QPoint last_;
  QPointF sum_;
  int moves_ = 0;
};

}  // namespace corvexa::playback
