#pragma once
// A background job that runs one function once on a thread pool and reports
// its result or its failure, then its end, through its WorkerSignals.
//
// Threads: create the job (and so its signals) on the event-loop thread,
// connect to signals(), then hand it to a QThreadPool, which runs it on one of
// its threads and deletes it afterwards (autoDelete). Nothing in the job is
// shared between threads once it runs: the function runs on the pool thread
// and the notifications reach receivers queued on their own thread. Do not
// touch the job after start(); its signals object stays valid until control
// returns to its thread's event loop after the job has ended.
//
// Typed use:
//   auto* job = make_worker("count lines", count_lines, path);   // int count_lines(QString)
//   job->signals()->on_result<int>(this, [this](int lines) { show(lines); });
//   connect(job->signals(), &WorkerSignals::error, this, &Panel::on_job_error);
//   QThreadPool::globalInstance()->start(job);

#include <QMetaType>
#include <QRunnable>
#include <QString>
#include <QVariant>
#include <functional>
#include <type_traits>
#include <utility>

#include "core/worker_signals.h"

namespace corvexa {

class Worker : public QRunnable {
public:
  // The untyped form: fn returns its result already wrapped; result_type is
  // what the variant holds (see WorkerSignals::on_result). Prefer make_worker.
  Worker(QString name, std::function<QVariant()> fn,
         QMetaType result_type = QMetaType::fromType<QVariant>());
  ~Worker() override;

  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  const QString& name() const { return name_; }
  WorkerSignals* signals() const { return signals_; }

  // Emits result (or error), then finished. Never throws.
  void run() override;

private:
  QString name_;
  std::function<QVariant()> fn_;
  WorkerSignals* signals_;  // deleteLater'd by the destructor, see the header comment
};

// Makes a job that calls fn(args...) with copies of args bound in; the result
// type T is what fn returns (void jobs emit an empty result).
template <class F, class... Args>
Worker* make_worker(QString name, F&& fn, Args&&... args) {
  using T = std::remove_cvref_t<std::invoke_result_t<std::decay_t<F>&, std::decay_t<Args>&...>>;
  auto call = [fn = std::forward<F>(fn), ... args = std::forward<Args>(args)]() mutable {
    if constexpr (std::is_void_v<T>) {
      std::invoke(fn, args...);
      return QVariant();
    } else {
      return QVariant::fromValue(std::invoke(fn, args...));
    }
  };
  return new Worker(std::move(name), std::move(call), QMetaType::fromType<T>());
}

}  // namespace corvexa
