/*
 * Merges refresh requests into one zero-interval single-shot timer, whose active state is the only
 * record that a refresh is pending.
 */
#include "pipelines/deferred_refresh.h"

#include <QTimer>

namespace corvexa::pipelines {

DeferredRefresh::DeferredRefresh(std::function<void()> refresh, QObject* parent)
    : QObject(parent), refresh_(std::move(refresh)), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  timer_->setInterval(0);
  connect(timer_, &QTimer::timeout, this, [this] { refresh_(); });
}

void DeferredRefresh::request() {
  if (!timer_->isActive()) timer_->start();
}

void DeferredRefresh::flush() {
  if (!timer_->isActive()) return;
  // Stopped first, so a request made inside the refresh schedules a new one.
  timer_->stop();
  refresh_();
}

bool DeferredRefresh::pending() const { return timer_->isActive(); }

}  // namespace corvexa::pipelines
