#pragma once
// A long-running background job that calls one step function over and over on
// a thread pool until asked to stop; each step reports results itself.
//
// Threads: create the job (and so its signals) on the event-loop thread,
// connect to signals(), then hand it to a QThreadPool, which keeps one of its
// threads for it and deletes it once run() has returned (autoDelete). The step
// runs on that pool thread; results and errors reach receivers queued on their
// own thread. The run flag is the only state shared with other threads: it is
// atomic, and soft_stop() (or a stopper()) may clear it from any thread. The
// loop ends when the current step returns, so a step should not block for
// long. A step failure while running is reported as error after a pause (so a
// step that keeps failing cannot flood the log and the event loop; a stop
// request cuts the pause short); a failure after a stop request just ends the
// loop. No finished notification is sent.
//
// Typed use:
//   auto* job = make_still_worker<Reading>("poll sensor",
//       [sensor](const std::function<void(Reading)>& emit_result) {
//         emit_result(sensor->read());
//         QThread::msleep(500);
//       });
//   job->signals()->on_result<Reading>(this, [this](Reading r) { show(r); });
//   stop_sensor_ = job->stopper();
//   QThreadPool::globalInstance()->start(job);

#include <QMetaType>
#include <QRunnable>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "core/worker_signals.h"

namespace corvexa {

class StillWorker : public QRunnable {
public:
  using Emitter = std::function<void(QVariant)>;
  using Step = std::function<void(const Emitter&)>;

  static constexpr std::chrono::milliseconds DEFAULT_ERROR_PAUSE{1000};

  // The untyped form; result_type is what the emitted variants hold (see
  // WorkerSignals::on_result). Prefer make_still_worker.
  StillWorker(QString name, Step step, std::chrono::milliseconds error_pause = DEFAULT_ERROR_PAUSE,
              QMetaType result_type = QMetaType::fromType<QVariant>());
  ~StillWorker() override;

  StillWorker(const StillWorker&) = delete;
  StillWorker& operator=(const StillWorker&) = delete;

  const QString& name() const { return name_; }
  WorkerSignals* signals() const { return signals_; }

  // Asks the loop to end after the current step. Any thread; the pool may
  // delete the job as soon as run() returns, so keep a stopper() instead when
  // the call may come after that.
  void soft_stop();

  // Same as soft_stop(), but stays safe to call after the job is gone.
  std::function<void()> stopper() const;

  bool is_running() const;

  void run() override;

private:
  struct RunFlag;

  bool run_one_step(const Emitter& emit_result);

  QString name_;
  Step step_;
  std::chrono::milliseconds error_pause_;
  std::shared_ptr<RunFlag> run_flag_;
  WorkerSignals* signals_;  // deleteLater'd by the destructor, as for Worker
};

// Makes a job whose step receives a typed emitter of its results:
// step(const std::function<void(T)>&).
template <class T, class F>
StillWorker* make_still_worker(
    QString name, F&& step,
    std::chrono::milliseconds error_pause = StillWorker::DEFAULT_ERROR_PAUSE) {
  using Emitter = StillWorker::Emitter;
  auto typed_step = [fn = std::forward<F>(step)](const Emitter& emit_result) mutable {
    const std::function<void(T)> emit_typed = [&emit_result](T value) {
      emit_result(QVariant::fromValue(std::move(value)));
    };
    fn(emit_typed);
  };
  return new StillWorker(std::move(name), std::move(typed_step), error_pause,
                         QMetaType::fromType<T>());
}

}  // namespace corvexa
