/*
 * Drives a run of status queries from one single-shot timer that poll() arms again after each
 * query. request() resets the run, poll() either ends it or asks once more, and on_answer() keeps
 * the newest status for the next decision.
 */
#include "pipelines/editor/pipeline_status_polling.h"

#include <QPointer>

namespace corvexa::pipelines {

namespace {
const QString RUNNING = QStringLiteral("running");
}

PipelineStatusPolling::PipelineStatusPolling(PipelineStatusPollingTimes times, StatusQuery query,
                                             QObject* parent)
    : QObject(parent), times_(times), query_(std::move(query)) {
  next_.setSingleShot(true);
  connect(&next_, &QTimer::timeout, this, &PipelineStatusPolling::poll);
}

void PipelineStatusPolling::request() {
  since_start_.start();
  last_status_.clear();
  polls_ = 0;
  running_ = true;
  next_.start(times_.first_poll);
}

void PipelineStatusPolling::stop() {
  next_.stop();
  if (!running_) return;
  running_ = false;
  Q_EMIT finished();
}

bool PipelineStatusPolling::should_poll() const {
  const auto elapsed = std::chrono::milliseconds(since_start_.elapsed());
  if (elapsed >= times_.max_refresh) return false;
  // An early "running" does not end the run, but it counts at the first poll past min_refresh
  // unless a later answer replaced it.
  return !(elapsed > times_.min_refresh && last_status_ == RUNNING);
}

void PipelineStatusPolling::poll() {
  if (!should_poll()) {
    stop();
    return;
  }
  ++polls_;
  if (query_) {
    // The answer can come after this object is gone, so the callback holds a guarded pointer.
    QPointer<PipelineStatusPolling> self(this);
    query_([self](const QString& status) {
      if (self) self->on_answer(status);
    });
  }
  next_.start(times_.interval);
}

void PipelineStatusPolling::on_answer(const QString& status) {
  last_status_ = status;
  Q_EMIT status_received(status);
}

}  // namespace corvexa::pipelines
