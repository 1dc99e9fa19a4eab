#pragma once
// The strip above a timeline's bars: small ticks and labelled big guidelines,
// and the three handles (interval start, play, interval finish). Dragging the
// strip pans the range; dragging a handle moves the interval's ends or picks
// a time to play. Read-only timelines only show. Event-loop thread only.

#include <QFont>
#include <QPoint>
#include <QWidget>
#include <optional>

class QPushButton;

namespace corvexa::playback {

class TimelineWidget;

class TimeBar : public QWidget {
  Q_OBJECT
public:
  enum class Drag { NONE, RANGE, START, FINISH, PLAY };

  explicit TimeBar(TimelineWidget* timeline);

  // interval_proposed: both ends positive set the interval, anything else
  // forgets it; either way interval_selected follows.
  void propose_interval(double start, double end);
  // dt_moving: the first shows the play handle.
  void follow_cursor(double time);
  // After a change of the range or of the width.
  void place_handles();

  QPushButton* start_handle() const { return start_; }
  QPushButton* play_handle() const { return play_; }
  QPushButton* finish_handle() const { return finish_; }
  Drag drag() const { return drag_; }
  std::optional<double> interval_start() const { return interval_start_; }
  std::optional<double> interval_finish() const { return interval_finish_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  QPushButton* make_handle(const char* name, int width, int height);
  QPushButton* handle_at(const QPoint& pos) const;
  void drag_start_handle(const QPoint& pos, const QPoint& global);
  void drag_finish_handle(const QPoint& pos, const QPoint& global);
  void drag_play_handle(const QPoint& pos, const QPoint& global);
  void finish_drag();
  void paint_guidelines(QPainter& painter);
  int bar_height() const;

  TimelineWidget* timeline_;
  QFont font_;
  QFont bold_font_;
  QPushButton* start_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* finish_ = nullptr;
  std::optional<double> interval_start_;
  std::optional<double> interval_finish_;
  Drag drag_ = Drag::NONE;
  QPoint press_offset_;
  int last_x_ = 0;
};

}  // namespace corvexa::playback
