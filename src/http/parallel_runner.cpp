#include "http/parallel_runner.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace corvexa::http {
namespace {

// What the caller and its helpers share. Helpers hold it by shared pointer:
// one that a busy pool starts after the run ended still finds it, sees that
// nothing is left and never calls `item`, whose captures are gone by then.
class SharedRun : public RunControl {
public:
  SharedRun(qsizetype count, std::function<bool(qsizetype, const RunControl&)> item)
      : count_(count), item_(std::move(item)) {}

  bool stopped() const override {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

  // Runs items until none is left or the run stopped.
  void work() {
    for (;;) {
      qsizetype index = 0;
      {
        std::lock_guard lock(mutex_);
        if (stopped_ || next_ >= count_) return;
        index = next_++;
        ++running_;
      }
      const bool go_on = item_(index, *this);
      std::lock_guard lock(mutex_);
      --running_;
      if (!go_on) stopped_ = true;
      if (running_ == 0) all_idle_.notify_all();
    }
  }

  // Once the caller's own work() returned, no item can start any more
  // (the indices are used up or the run stopped): waits for those running.
  void wait_for_running() {
    std::unique_lock lock(mutex_);
    all_idle_.wait(lock, [this] { return running_ == 0; });
  }

private:
  const qsizetype count_;
  const std::function<bool(qsizetype, const RunControl&)> item_;
  mutable std::mutex mutex_;
  std::condition_variable all_idle_;
  qsizetype next_ = 0;    // guarded by mutex_
  int running_ = 0;       // guarded by mutex_
  bool stopped_ = false;  // guarded by mutex_
};

}  // namespace

ParallelRunner::ParallelRunner(QThreadPool* helpers, int width)
    : helpers_(helpers), width_(std::max(1, width)) {}

void ParallelRunner::run_items(
    qsizetype count, const std::function<bool(qsizetype, const RunControl&)>& item) const {
  if (count <= 0) return;
  auto shared = std::make_shared<SharedRun>(count, item);
  const qsizetype helpers = helpers_ ? std::min<qsizetype>(width_ - 1, count - 1) : 0;
  for (qsizetype i = 0; i < helpers; ++i) helpers_->start([shared] { shared->work(); });
  shared->work();
  shared->wait_for_running();
}

}  // namespace corvexa::http
