/*
 * Draws the strip of ticks and labels above the bars and turns mouse drags on it into signals of
 * the owning TimelineWidget. A press picks the drag mode, a move either announces a panned range
 * or shifts one handle, and the release turns handle pixels back into times. The stored times lead
 * and the pixels are derived from them through the timeline's scale, so the handles must be placed
 * again after a change of range or width. A handle being dragged is the exception: its pixels lead
 * until the release.
 */
#include "playback/timeline/time_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "playback/timeline/range_arithmetic.h"
#include "playback/timeline/time_text.h"
#include "playback/timeline/timeline_constants.h"
#include "playback/timeline/timeline_widget.h"
#include "widgets/fonts.h"
#include "widgets/stylable.h"

namespace corvexa::playback {

namespace {

constexpr const char* START_ICON = "keyboard_arrow_right_FILL0_wght400_GRAD0_opsz48.svg";
constexpr const char* FINISH_ICON = "keyboard_arrow_left_FILL0_wght400_GRAD0_opsz48.svg";
constexpr int TEXT_MARGIN = 2;

QDateTime local_time(double seconds) {
  return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000)).toLocalTime();
}

}  // namespace

TimeBar::TimeBar(TimelineWidget* timeline) : QWidget(timeline), timeline_(timeline) {
  font_ = default_font_mono();
  // A font sized in pixels reports a point size of -1, so the guard leaves it alone; it also keeps
  // the size from dropping to 0, which Qt does not accept.
  if (font_.pointSize() > 1) font_.setPointSize(font_.pointSize() - 1);
  bold_font_ = font_;
  bold_font_.setBold(true);
  setFont(font_);
  // The height is measured from both fonts, so they must be set up before this call.
  // TimelineWidget::build_layout reads the result for the tree's header.
  setFixedHeight(bar_height());
  setAutoFillBackground(false);
  start_ = make_handle(INTERVAL_START_NAME, INTERVAL_HANDLE_WIDTH, INTERVAL_HANDLE_HEIGHT);
  finish_ = make_handle(INTERVAL_FINISH_NAME, INTERVAL_HANDLE_WIDTH, INTERVAL_HANDLE_HEIGHT);
  play_ = make_handle(INTERVAL_PLAY_NAME, PLAY_HANDLE_SIZE, PLAY_HANDLE_SIZE);
  start_->setIcon(get_stylable_icon(START_ICON));
  finish_->setIcon(get_stylable_icon(FINISH_ICON));
  play_->setText(QStringLiteral("\u25B6"));
}

QPushButton* TimeBar::make_handle(const char* name, int width, int height) {
  QPushButton* handle = create_stylable_button(name, width, height, nullptr, false);
  handle->setParent(this);
  handle->setIconSize(QSize(height - 4, height - 4));
  // The bar handles every press itself: a handle only shows where it is.
  handle->setAttribute(Qt::WA_TransparentForMouseEvents);
  handle->setFocusPolicy(Qt::NoFocus);
  // Handles start hidden: propose_interval shows the interval pair and follow_cursor the play
  // handle.
  handle->hide();
  return handle;
}

// Room for a line of time over a line of bold date, the same stacking that paint_guidelines uses
// for its baselines.
int TimeBar::bar_height() const {
  return QFontMetrics(font_).height() + QFontMetrics(bold_font_).height() + TIME_BAR_EXTRA_HEIGHT;
}

QSize TimeBar::sizeHint() const { return {400, bar_height()}; }
QSize TimeBar::minimumSizeHint() const { return {0, bar_height()}; }

void TimeBar::propose_interval(double start, double end) {
  if (start <= 0 || end <= 0) {
    interval_start_.reset();
    interval_finish_.reset();
    start_->hide();
    finish_->hide();
    start_->setToolTip({});
    finish_->setToolTip({});
    // The pair (-1, -1) tells listeners that there is no interval. It goes out after the reset, so
    // a listener that reads the bar back finds it empty already.
    Q_EMIT timeline_->interval_selected(-1, -1);
    return;
  }
  interval_start_ = start;
  interval_finish_ = end;
  start_->setToolTip(format_time(start, DT_FORMAT_DETAILED));
  finish_->setToolTip(format_time(end, DT_FORMAT_DETAILED));
  start_->show();
  finish_->show();
  place_handles();
  Q_EMIT timeline_->interval_selected(start, end);
}

void TimeBar::follow_cursor(double time) {
  play_->show();
  // A cursor that moves on must not pull the handle from under the pointer; finish_drag reads the
  // picked time from the handle's position.
  if (drag_ == Drag::PLAY) return;
  const double x = timeline_->scale().x(time);
  // Clamped before rounding because a time far outside a short range can exceed an int. With 1 s
  // over 1000 pixels, a time one day away lies at 86,400,000 and is cut to 1,000,000. Half the
  // handle's size is taken off so that its centre marks the time.
  play_->move(int(std::lround(std::clamp(x, -1.0e6, 1.0e6))) - PLAY_HANDLE_SIZE / 2,
              height() - PLAY_HANDLE_SIZE);
  play_->setToolTip({});
}

void TimeBar::place_handles() {
  const TimeScale scale = timeline_->scale();
  auto pixel = [&scale](double t) {
    return int(std::lround(std::clamp(scale.x(t), -1.0e6, 1.0e6)));
  };
  // Each block skips the handle being dragged, so a range change during a drag does not move it.
  if (interval_start_ && drag_ != Drag::START) {
    // The left edge marks the start. The clamp keeps the whole handle in the bar even if its time
    // is out of range: in a bar of 500 pixels, left stays within 0 to 462. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    const int left =
        std::clamp(pixel(*interval_start_), 0, std::max(0, width() - INTERVAL_HANDLE_WIDTH));
    start_->move(left, height() - INTERVAL_HANDLE_HEIGHT);
  }
  if (interval_finish_ && drag_ != Drag::FINISH) {
    // The right edge marks the finish, so the interval spans the outer edges of the pair. A finish
    // at pixel 300 puts the handle's left side at 262.
    const int right = std::clamp(pixel(*interval_finish_), INTERVAL_HANDLE_WIDTH,
                                 std::max(INTERVAL_HANDLE_WIDTH, width()));
    finish_->move(right - INTERVAL_HANDLE_WIDTH, height() - INTERVAL_HANDLE_HEIGHT);
  }
  // The play handle is not held inside the bar, so it slides out of view when the cursor leaves
  // the shown range.
  if (const std::optional<double> cursor = timeline_->get_tpos(); cursor && drag_ != Drag::PLAY)
    play_->move(pixel(*cursor) - PLAY_HANDLE_SIZE / 2, height() - PLAY_HANDLE_SIZE);
}

void TimeBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place_handles();
}

bool TimeBar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // The handles let the mouse through, so tool tip requests over them arrive here and the bar
    // looks up the handle's text itself.
    QPushButton* handle = handle_at(help->pos());
    if (handle && !handle->toolTip().isEmpty()) {
      QToolTip::showText(help->globalPos(), handle->toolTip(), this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  if (event->type() == QEvent::StyleChange) {
    start_->setIcon(get_stylable_icon(START_ICON));
    finish_->setIcon(get_stylable_icon(FINISH_ICON));
  }
  return QWidget::event(event);
}

QPushButton* TimeBar::handle_at(const QPoint& pos) const {
  // The play handle sits over the others where they meet.
  for (QPushButton* handle : {play_, finish_, start_})
    if (handle->isVisible() && handle->geometry().contains(pos)) return handle;
  return nullptr;
}

void TimeBar::mousePressEvent(QMouseEvent* event) {
  // On a read-only timeline drag_ stays NONE, which makes the later move and release do nothing.
  if (timeline_->read_only() || event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  if (QPushButton* handle = handle_at(pos)) {
    drag_ = handle == start_ ? Drag::START : handle == finish_ ? Drag::FINISH : Drag::PLAY;
    // Remembers where inside the handle the press fell, so it does not jump to the pointer.
    // Pressed at 110 on a handle at 100, it stands at 120 once the pointer reaches 130.
    press_offset_ = pos - handle->pos();
    return;
  }
  drag_ = Drag::RANGE;
  last_x_ = pos.x();
}

void TimeBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QPoint global = event->globalPosition().toPoint();
  switch (drag_) {
    case Drag::NONE: return;
    case Drag::RANGE: {
      const int dx = pos.x() - last_x_;
      // Each move passes on only the step since the previous event, so last_x_ has to advance
      // every time.
      last_x_ = pos.x();
      const TimeScale scale = timeline_->scale();
      const TimeRange moved = dragged_range({scale.from, scale.to}, dx);
      // The bar announces the panned range without applying it; TimelineWidget::set_range is what
      // replaces the shown range.
      Q_EMIT timeline_->from_to_be_changed(local_time(moved.from), local_time(moved.to));
      return;
    }
    case Drag::START: drag_start_handle(pos, global); return;
    case Drag::FINISH: drag_finish_handle(pos, global); return;
    case Drag::PLAY: drag_play_handle(pos, global); return;
  }
}

void TimeBar::drag_start_handle(const QPoint& pos, const QPoint& global) {
  const int left = pos.x() - press_offset_.x();
  const int right = left + INTERVAL_HANDLE_WIDTH;
  // A step that leaves the bar or touches the finish handle is dropped, not clamped, so the handle
  // stays at its last accepted place. With the finish handle at 200, left = 161 passes (right edge
  // 199) and 162 does not.
  if (left < 0 || right > width() || (finish_->isVisible() && right >= finish_->x())) return;
  start_->move(left, start_->y());
  start_->setToolTip(format_time(timeline_->scale().t(left), DT_FORMAT_DETAILED));
  QToolTip::showText(global, start_->toolTip(), this);
}

// Mirrors drag_start_handle but reads the time at the right edge. With the start handle at 100,
// left must be at least 139. The stored interval stays as it was until finish_drag.
void TimeBar::drag_finish_handle(const QPoint& pos, const QPoint& global) {
  const int left = pos.x() - press_offset_.x();
  const int right = left + INTERVAL_HANDLE_WIDTH;
  if (right > width() || (start_->isVisible() && left <= start_->x() + INTERVAL_HANDLE_WIDTH) ||
      left < 0)
    return;
  finish_->move(left, finish_->y());
  finish_->setToolTip(format_time(timeline_->scale().t(right), DT_FORMAT_DETAILED));
  QToolTip::showText(global, finish_->toolTip(), this);
}

void TimeBar::drag_play_handle(const QPoint& pos, const QPoint& global) {
  // The pointer, not the handle, is kept between the outer edges of the interval, or within the
  // bar when no interval is shown.
  const int lower = start_->isVisible() ? start_->x() : 0;
  const int upper = finish_->isVisible() ? finish_->x() + INTERVAL_HANDLE_WIDTH : width();
  if (pos.x() < lower || pos.x() > upper) return;
  const int left = pos.x() - press_offset_.x();
  play_->move(left, play_->y());
  const double time = timeline_->scale().t(left + PLAY_HANDLE_SIZE / 2.0);
  play_->setToolTip(format_time(time, DT_FORMAT_DETAILED));
  QToolTip::showText(global, play_->toolTip(), this);
  // Sent on every accepted move, so TimelineWidget::propose_time can repaint the value area while
  // the drag goes on.
  Q_EMIT timeline_->dt_propsed(time);
}

void TimeBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  finish_drag();
}

void TimeBar::finish_drag() {
  // The mode is cleared before any signal goes out, so listeners that lead back to place_handles
  // or follow_cursor can move the handle again.
  const Drag ended = std::exchange(drag_, Drag::NONE);
  const TimeScale scale = timeline_->scale();
  if (ended == Drag::START || ended == Drag::FINISH) {
    const double start = scale.t(start_->x());
    const double end = scale.t(finish_->x() + INTERVAL_HANDLE_WIDTH);
    interval_start_ = start;
    interval_finish_ = end;
    Q_EMIT timeline_->interval_selected(start, end);
  } else if (ended == Drag::PLAY) {
    // A negative time makes TimelineWidget::propose_time forget the proposal, since the search
    // below now decides the time.
    Q_EMIT timeline_->dt_propsed(-1);
    const double time = scale.t(play_->x() + PLAY_HANDLE_SIZE / 2.0);
    // Converts the pixel tolerance to seconds. With 86,400 s over 1000 pixels, 15 pixels are 1296
    // s. A bar area of no width has scale 0 and gets no tolerance.
    const double tolerance = scale.scale() > 0 ? STICKY_POINTS / scale.scale() : 0;
    Q_EMIT timeline_->precise_sticky_requested(time * 1000, tolerance * 1000);
    // The blur stays until TimelineWidget::move_cursor receives a time and removes it.
    timeline_->start_working_indicator();
  }
}

void TimeBar::leaveEvent(QEvent* event) {
  QToolTip::hideText();
  QWidget::leaveEvent(event);
}

void TimeBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::AlternateBase));
  paint_guidelines(painter);
}

void TimeBar::paint_guidelines(QPainter& painter) {
  const TimeScale scale = timeline_->scale();
  const GuidelineSpacing spacing = guideline_spacing(scale.duration());
  const QColor ink = palette().color(QPalette::WindowText);
  painter.setPen(QPen(ink, 1));
  const int h = height();
  for (const double ms : guideline_times(scale.from, scale.to, spacing.small_ms)) {
    // The half pixel puts the line in the middle of a pixel column, so the one-pixel pen covers
    // just that column.
    const double x = std::floor(scale.x(ms / 1000)) + 0.5;
    painter.drawLine(QPointF(x, h - SMALL_TICK_HEIGHT), QPointF(x, h));
  }
  const QFontMetrics metrics(font_);
  const QFontMetrics bold_metrics(bold_font_);
  // Pixels between two big guidelines. A label at least this wide is left out so that neighbours
  // do not overlap; time and date are tested separately, so one may appear without the other.
  const double room = spacing.big_ms / 1000 * scale.scale();
  for (const double ms : guideline_times(scale.from, scale.to, spacing.big_ms)) {
    const double x = scale.x(ms / 1000) + TEXT_MARGIN;
    const QString time = format_time(ms / 1000, spacing.label_format);
    const QString date = format_time(ms / 1000, DT_FORMAT_DATE);
    if (metrics.horizontalAdvance(time) < room) {
      painter.setFont(font_);
      painter.drawText(QPointF(x, metrics.ascent()), time);
    }
    if (bold_metrics.horizontalAdvance(date) < room) {
      painter.setFont(bold_font_);
      painter.drawText(QPointF(x, metrics.height() + bold_metrics.ascent()), date);
    }
  }
}

}  // namespace corvexa::playback
