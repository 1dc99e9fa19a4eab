/*
 * Lends its painted picture to a full-screen window and takes it back, while frames and the live
 * mark go to the same picture wherever it is shown. The pointer full_screen_ is the whole state:
 * it is set exactly while the picture is lent out.
 */
#include "playback/live/player_widget.h"

#include <QVBoxLayout>

#include "playback/live/async_painted_widget.h"
#include "playback/live/full_screen_player_window.h"
#include "playback/players/full_screen_player.h"

namespace corvexa::playback {

PlayerWidget::PlayerWidget(QWidget* parent)
    : QWidget(parent), painted_(new AsyncPaintedWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(painted_);
  connect(painted_, &AsyncPaintedWidget::double_clicked, this, &PlayerWidget::toggle_full_screen);
}

void PlayerWidget::show_frame(const QImage& frame, const FrameTimes& times) {
  painted_->set_frame(frame, times);
}

void PlayerWidget::set_live(bool live) { painted_->set_live(live); }

QWidget* PlayerWidget::full_screen_window() const { return full_screen_.data(); }

void PlayerWidget::toggle_full_screen() {
  // In full screen the window's own connection answers the double click.
  if (!is_full_screen()) show_full_screen();
}

void PlayerWidget::show_full_screen() {
  if (is_full_screen()) return;
  full_screen_ = new FullScreenPlayerWindow(painted_, this);
  // Queued, because the request is emitted inside the window's own event handlers, and the picture
  // should not change parents until they have returned.
  connect(full_screen_, &FullScreenPlayerWindow::leave_requested, this,
          &PlayerWidget::leave_full_screen, Qt::QueuedConnection);
  show_full_screen_over(full_screen_, QRect(mapToGlobal(QPoint(0, 0)), size()));
  full_screen_->activateWindow();
  full_screen_->setFocus();
  Q_EMIT full_screen_changed(true);
}

void PlayerWidget::leave_full_screen() {
  if (!is_full_screen()) return;
  FullScreenPlayerWindow* window = full_screen_;
  // Cleared first, so a second queued request finds nothing to leave. The picture then moves back
  // before the window is deleted, or it would be destroyed as the window's child.
  full_screen_.clear();
  layout()->addWidget(painted_);
  painted_->show();
  window->hide();
  window->deleteLater();
  Q_EMIT full_screen_changed(false);
}

void PlayerWidget::stop() {
  painted_->stop_rendering();
  leave_full_screen();
}

}  // namespace corvexa::playback
