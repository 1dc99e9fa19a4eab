#include "core/still_worker.h"

#include <QLoggingCategory>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace corvexa {

namespace {
Q_LOGGING_CATEGORY(lc_jobs, "app.jobs")
}  // namespace

// Shared with every stopper(), so a late stop request never touches a deleted
// job. The condition variable cuts the error pause short on stop, so shutting
// down never waits out a pause.
struct StillWorker::RunFlag {
  std::atomic<bool> running{true};
  std::mutex mutex;
  std::condition_variable stopped;

  void clear() {
    {
      const std::scoped_lock lock(mutex);
      running = false;
    }
    stopped.notify_all();
  }

  void pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex);
    stopped.wait_for(lock, duration, [this] { return !running.load(); });
  }
};

StillWorker::StillWorker(QString name, Step step, std::chrono::milliseconds error_pause,
                         QMetaType result_type)
    : name_(std::move(name)),
      step_(std::move(step)),
      error_pause_(error_pause),
      run_flag_(std::make_shared<RunFlag>()),
      signals_(new WorkerSignals(result_type)) {
  setAutoDelete(true);
}

StillWorker::~StillWorker() { signals_->deleteLater(); }

void StillWorker::soft_stop() { run_flag_->clear(); }

std::function<void()> StillWorker::stopper() const {
  return [flag = run_flag_] { flag->clear(); };
}

bool StillWorker::is_running() const { return run_flag_->running.load(); }

void StillWorker::run() {
  qCDebug(lc_jobs).noquote() << "Starting" << name_;
  const Emitter emit_result = [this](QVariant value) { Q_EMIT signals_->result(std::move(value)); };
  while (run_flag_->running.load()) {
    if (!run_one_step(emit_result)) break;
  }
  qCDebug(lc_jobs).noquote() << "Finishing" << name_;
}

// False when the loop must end: the step failed because it was being stopped.
bool StillWorker::run_one_step(const Emitter& emit_result) {
  std::optional<JobError> failure;
  try {
    step_(emit_result);
    return true;
  } catch (...) {
    if (!run_flag_->running.load()) return false;
    failure = JobError::from_current_exception(name_);
  }
  qCDebug(lc_jobs).noquote() << failure->trace;
  run_flag_->pause(error_pause_);
  Q_EMIT signals_->error(*failure);
  return true;
}

}  // namespace corvexa
