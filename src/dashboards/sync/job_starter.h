#pragma once
// Starts the synchroniser's jobs on its pool without queueing them behind
// busy threads: a job that finds no free thread is tried again after a short
// wait, and given up with a warning once it has waited too many times.
//
// Threads: event-loop thread only (start, the retry timers, stop, the
// destructor). The jobs run on the pool; their failures come back queued to
// this thread and are logged. A job waiting for its next try is owned here
// and deleted unstarted by stop() or the destructor.

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>
#include <set>

namespace corvexa {
class Worker;
}

namespace corvexa::dashboards {

struct JobStartRule {
  std::chrono::milliseconds retry_wait{200};  // RETRY_TIMEOUT_MILLIS
  int max_tries = 3000;                       // MAX_TRY_TO_EXECUTE
};

class JobStarter : public QObject {
  Q_OBJECT

public:
  JobStarter(QThreadPool& pool, JobStartRule rule, QObject* parent = nullptr);
  ~JobStarter() override;

  // Runs job on the pool now or, when no thread is free, at a later try; a
  // job that throws is logged with its trace. Nothing after stop().
  void start(const QString& name, std::function<void()> job);
  // Drops the jobs still waiting for a thread and refuses new ones.
  void stop();

  int waiting() const { return static_cast<int>(waiting_.size()); }

private:
  struct Waiting;

  void try_start(const std::shared_ptr<Waiting>& job);

  QThreadPool& pool_;
  const JobStartRule rule_;
  std::set<std::shared_ptr<Waiting>> waiting_;
  bool stopped_ = false;
};

}  // namespace corvexa::dashboards
