#pragma once
// Base of the three device API communicators: finds a device's API behind its
// tunnel (getCon, with a cache of AuthenticatedConn per device, API and local
// port), runs blocking operations as jobs on its own pool (communicate) and
// reports their start, end and failures to the status sinks and the busy bar.
//
// Threads: created, called (communicate, the *_info reporting) and destroyed
// on the event-loop thread. getCon runs on pool threads; the connection cache
// and the connection options are guarded by mutex_. addLogText and
// format_err_response may be called from any thread: off the communicator's
// thread the text is queued to it, so the sinks only ever run on it. The
// batch width is atomic and read by the jobs; batch_runner() may be called
// from any thread, and its helpers run on request_helpers_, a pool of their
// own so that a busy job pool never starves a batch of its helpers. The
// destructor waits for the running jobs (they use the cache), then for the
// helpers.
//
// Where the design has the communicator look up the main window and its
// connection manager, this class takes what it needs from them as
// ComunicatorHooks, which the main window fills in when it creates the three
// communicators.

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "api/authenticated_conn.h"
#include "api/connection_ports.h"
#include "core/worker.h"
#include "core/worker_signals.h"
#include "http/parallel_runner.h"

namespace corvexa::api {

struct ComunicatorHooks {
  // The connection manager (its get_connection, reduced); empty: the main
  // window has none, and every device counts as not connected.
  ConnectionLookup get_connection;
  // The main window's start_inidicator() / stop_inidicator(); may be empty.
  std::function<void()> start_inidicator;
  std::function<void()> stop_inidicator;
  // Status bar and log pane: each gets the report texts (the log pane appends
  // them and scrolls to its end). Empty: no such sink.
  std::function<void(const QString&)> status_window;
  std::function<void(const QString&)> log_window;
};

class GenericAsyncComunicator : public QObject {
  Q_OBJECT

public:
  explicit GenericAsyncComunicator(ComunicatorHooks hooks, int max_size = 1,
                                   QObject* parent = nullptr);
  ~GenericAsyncComunicator() override;

  // The connection to a device's API (api_port 80, 3300 or 3400 on the
  // device). None for an empty record. A record holding `developer_mode`
  // goes to localhost:<its api_port> for every API. A device that is not
  // connected, or an unknown api_port, throws ApiError with allow_exceptions
  // and gives none without it.
  std::shared_ptr<AuthenticatedConn> getCon(const QJsonObject& device,
                                            int api_port = GUEST_API_PORT,
                                            bool allow_exceptions = true);

  // Reports the start, then runs fn(args...) as a Worker named `name` on this
  // communicator's pool. Its result goes to result_callback (taking fn's
  // result type, or nothing for void; an empty std::function is allowed), a
  // failure to error_info, and its end to finish_info, all on this thread:
  // every started job balances the busy bar exactly once.
  template <class Fn, class Callback, class... Args>
  void communicate(const QString& name, Fn&& fn, Callback&& result_callback, Args&&... args);

  void start_info(const QString& name);
  void finish_info(const QString& name);
  void error_info(const corvexa::JobError& error);
  // For a response whose status is not 200: logs it at error level and
  // returns (and shows) the report text.
  QString format_err_response(const ApiResponse& response);
  void addLogText(const QString& text);

  int max_size() const { return max_size_; }
  QThreadPool& pool() { return pool_; }

  // How many independent requests of one batch (file downloads and uploads,
  // listings) run at once over a device's connection pool, which then holds
  // that many connections through the one tunnel. Each small answer through
  // a tunnel can stall for tens of milliseconds; overlapping the stalls is
  // what makes a batch fast. 1 runs the requests in turn. Kept-alive
  // connections hold a worker of the device's server each: a width above its
  // worker count makes new connections wait for idle ones to time out (16 on
  // the test bed's 14 workers took seconds), hence a modest default.
  static constexpr int DEFAULT_BATCH_WIDTH = 8;
  static constexpr int MAX_BATCH_WIDTH = 16;
  void set_batch_width(int width);  // clamped to 1..MAX_BATCH_WIDTH
  int batch_width() const { return batch_width_.load(std::memory_order_relaxed); }
  // The runner the blocking halves of batch operations use: the job's own
  // thread and up to batch_width() - 1 helpers.
  http::ParallelRunner batch_runner() { return {&request_helpers_, batch_width()}; }

  // Time-outs and body limit for connections made from now on.
  void set_conn_options(const ConnOptions& options);
  ConnOptions conn_options() const;
  qsizetype cached_connections() const;

  // "<date> <time with microseconds>" in local time, as the reports begin.
  static QString now_text();

private:
  template <class T, class Callback>
  void connect_result(WorkerSignals* signals, Callback&& callback);

  const ComunicatorHooks hooks_;
  const int max_size_;
  mutable std::mutex mutex_;
  QHash<QString, std::shared_ptr<AuthenticatedConn>> device_connections_;  // guarded by mutex_
  ConnOptions conn_options_;                                               // guarded by mutex_
  std::atomic<int> batch_width_{DEFAULT_BATCH_WIDTH};
  QThreadPool request_helpers_;  // before pool_: the jobs that use it go first
  QThreadPool pool_;             // last: its jobs use everything above
};

template <class T, class Callback>
void GenericAsyncComunicator::connect_result(WorkerSignals* signals, Callback&& callback) {
  using Given = std::remove_cvref_t<Callback>;
  if constexpr (std::is_same_v<Given, std::nullptr_t>) {
    return;
  } else {
    if constexpr (std::is_constructible_v<bool, const Given&>) {
      if (!static_cast<bool>(callback)) return;  // an empty std::function
    }
    signals->on_result<T>(this, std::forward<Callback>(callback));
  }
}

template <class Fn, class Callback, class... Args>
void GenericAsyncComunicator::communicate(const QString& name, Fn&& fn, Callback&& result_callback,
                                          Args&&... args) {
  Q_ASSERT(QThread::currentThread() == thread());
  using T = std::remove_cvref_t<std::invoke_result_t<std::decay_t<Fn>&, std::decay_t<Args>&...>>;
  Worker* job = make_worker(name, std::forward<Fn>(fn), std::forward<Args>(args)...);
  connect_result<T>(job->signals(), std::forward<Callback>(result_callback));
  connect(job->signals(), &WorkerSignals::error, this, &GenericAsyncComunicator::error_info);
  connect(job->signals(), &WorkerSignals::finished, this, &GenericAsyncComunicator::finish_info);
  start_info(name);
  pool_.start(job);
}

}  // namespace corvexa::api
