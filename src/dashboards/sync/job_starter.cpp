/*
 * Hands jobs to the pool as Workers and, while no thread is free, tries again from a single-shot
 * timer. start() wraps the job and calls try_start(), which passes the worker to the pool, puts
 * the job into waiting_ for another round, or drops it. Between tries waiting_ holds the only
 * strong reference and the timer a weak one, so clearing the set in stop() is enough to cancel the
 * retries.
 */
#include "dashboards/sync/job_starter.h"

#include <QTimer>

#include "core/worker.h"
#include "dashboards/dashboards_logging.h"

namespace corvexa::dashboards {

struct JobStarter::Waiting {
  std::unique_ptr<Worker> worker;
  int retries = 0;
};

JobStarter::JobStarter(QThreadPool& pool, JobStartRule rule, QObject* parent)
    : QObject(parent), pool_(pool), rule_(rule) {}

JobStarter::~JobStarter() { stop(); }

void JobStarter::start(const QString& name, std::function<void()> job) {
  if (stopped_) return;
  auto waiting = std::make_shared<Waiting>();
  waiting->worker.reset(make_worker(name, std::move(job)));
  QObject::connect(
      waiting->worker->signals(), &WorkerSignals::error, this,
      [](const JobError& error) { qCCritical(LOG_DASHBOARDS).noquote() << error.trace; });
  try_start(waiting);
}

void JobStarter::stop() {
  stopped_ = true;
  waiting_.clear();
}

// The pool keeps ownership of what it started; a job it refused stays ours
// until its next try.
void JobStarter::try_start(const std::shared_ptr<Waiting>& job) {
  waiting_.erase(job);
  if (stopped_) return;
  if (pool_.tryStart(job->worker.get())) {
    job->worker.release();
    return;
  }
  // With the default rule, 3000 retries 200 ms apart, a job is dropped after about ten minutes.
  if (job->retries >= rule_.max_tries) {
    qCWarning(LOG_DASHBOARDS) << "Request will be cancelled - timeout on waiting for free thread";
    return;
  }
  ++job->retries;
  qCDebug(LOG_DASHBOARDS) << "Thread pool is exhausted, trying to retry self little bit later";
  waiting_.insert(job);
  QTimer::singleShot(rule_.retry_wait, this, [this, weak = std::weak_ptr<Waiting>(job)] {
    if (auto job = weak.lock()) try_start(job);
  });
}

}  // namespace corvexa::dashboards
