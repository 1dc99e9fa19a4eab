// Background jobs: what a Worker reports and in which order and thread, that
// receivers and signals objects may die at any time, and how a StillWorker
// paces its errors and stops.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/still_worker.h"
#include "core/worker.h"
#include "support/log_capture.h"

namespace corvexa {
namespace {

using test::LogCapture;

using namespace std::chrono_literals;

// Upper bound for a single wait. QTest::qWaitFor returns as soon as its condition holds, so only a
// failing run spends the full ten seconds.
constexpr int WAIT_MS = 10000;

// What a receiver on the main thread saw, in arrival order.
struct Event {
  QString kind;
  // Depends on kind: the job's value for "result", a JobError for "error" and the job's name for
  // "finished".
  QVariant payload;
  // Thread the slot ran on, not the one that emitted the signal.
  QThread* thread;
};

// The connections use the receiver as context object, so Qt runs the lambdas on the receiver's
// thread and events needs no lock. The lambdas capture this, so no event may be delivered to the
// receiver once the recorder is gone.
class Recorder {
public:
  explicit Recorder(WorkerSignals* signals, QObject* receiver) {
    QObject::connect(signals, &WorkerSignals::result, receiver,
                     [this](const QVariant& value) { add("result", value); });
    QObject::connect(signals, &WorkerSignals::error, receiver,
                     [this](const JobError& error) { add("error", QVariant::fromValue(error)); });
    QObject::connect(signals, &WorkerSignals::finished, receiver,
                     [this](const QString& name) { add("finished", name); });
  }

  QStringList kinds() const {
    QStringList kinds;
    for (const Event& event : events) kinds << event.kind;
    return kinds;
  }

  std::vector<Event> events;

private:
  void add(const char* kind, const QVariant& payload) {
    events.push_back({QString::fromLatin1(kind), payload, QThread::currentThread()});
  }
};

// Lives inside nested namespaces, so its type name may carry qualifiers. That is why the test
// compares the reported type with contains() and not for equality.
class TunnelDown : public std::runtime_error {
public:
  TunnelDown() : std::runtime_error("tunnel to 10.0.0.7 is down") {}
};

// Pool threads must never outlive the objects their jobs point to, even when
// an assertion fails half-way.
class StopOnExit {
public:
  explicit StopOnExit(std::function<void()> stop) : stop_(std::move(stop)) {}
  // Declare the guard after the QThreadPool: locals die in reverse order, so the stop request goes
  // out before the pool's destructor waits for its jobs. In the other order that wait would never
  // end for a loop nobody has stopped.
  ~StopOnExit() { stop_(); }

private:
  std::function<void()> stop_;
};

// ---------------------------------------------------------------- Worker ---

struct WorkerCase {
  const char* label;
  // Runs once in the job and, for cases that expect a result, a second time on the main thread to
  // compute the expected value. It must therefore return the same value on each call.
  std::function<int()> fn;
  QStringList expected_kinds;
  QString type_contains;  // error cases only
  QString value;          // error cases only
  QStringList trace_contains;
};

// Keeps test names readable in ctest (instead of a byte dump).
void PrintTo(const WorkerCase& tc, std::ostream* os) { *os << tc.label; }

class WorkerOutcome : public ::testing::TestWithParam<WorkerCase> {};

TEST_P(WorkerOutcome, ReportsOnTheReceiverThreadInOrder) {
  const WorkerCase& tc = GetParam();
  QObject receiver;
  Worker* job = make_worker(QStringLiteral("job-%1").arg(tc.label), tc.fn);
  // Copied before start(), because the job may already be deleted when the name is compared
  // further down. The recorder is connected before start() for a similar reason: a quick job could
  // otherwise emit before anyone listens.
  const QString name = job->name();
  Recorder recorder(job->signals(), &receiver);
  QThreadPool pool;
  pool.start(job);
  // Blocks the main thread without running its event loop, so notifications for the receiver stay
  // queued here and arrive during the qWaitFor that follows.
  ASSERT_TRUE(pool.waitForDone(WAIT_MS));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.events.size() >= 2; }, WAIT_MS));
  QTest::qWait(20);  // anything emitted after finished would arrive by now

  // Comparing the whole list checks the order and also catches a surplus signal, such as a second
  // "finished" that arrived during the short extra wait.
  EXPECT_EQ(recorder.kinds(), tc.expected_kinds);
  for (const Event& event : recorder.events) EXPECT_EQ(event.thread, receiver.thread());
  EXPECT_EQ(recorder.events.back().payload.toString(), name);
  const Event& first = recorder.events.front();
  if (first.kind == "result") {
    EXPECT_EQ(first.payload.toInt(), tc.fn());
    return;
  }
  const auto error = first.payload.value<JobError>();
  EXPECT_EQ(error.name, name);
  EXPECT_TRUE(error.type.contains(tc.type_contains)) << error.type.toStdString();
  EXPECT_EQ(error.value, tc.value);
  // The trace has to name the job and the exception type in every error case. The case adds its
  // own parts, such as the "caused by" line of the nested one.
  for (const QString& part : QStringList{name, error.type} + tc.trace_contains) {
    EXPECT_TRUE(error.trace.contains(part)) << error.trace.toStdString();
  }
}

// std::throw_with_nested throws an object that derives from both std::runtime_error and
// std::nested_exception and holds the logic_error being handled. The case expects the outer
// exception as type and value, and the inner one only in the trace. Control never reaches the end,
// so the int return type is there just to fit WorkerCase::fn.
int nested_failure() {
  try {
    throw std::logic_error("bad frame header");
  } catch (...) {
    std::throw_with_nested(std::runtime_error("cannot read sensor"));
  }
}

// "zero" guards against treating a falsy value as no result. "not_an_exception" throws a plain
// int, which has no what() text, so the job must still report its type. The labels become test
// name suffixes, which gtest requires to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkerOutcome,
    ::testing::Values(
        WorkerCase{"value", [] { return 6 * 7; }, {"result", "finished"}, {}, {}, {}},
        WorkerCase{"zero", [] { return 0; }, {"result", "finished"}, {}, {}, {}},
        WorkerCase{"std_error",
                   []() -> int { throw std::runtime_error("disk gone"); },
                   {"error", "finished"},
                   "std::runtime_error",
                   "disk gone",
                   {"disk gone"}},
        WorkerCase{"own_error",
                   []() -> int { throw TunnelDown(); },
                   {"error", "finished"},
                   "TunnelDown",
                   "tunnel to 10.0.0.7 is down",
                   {"tunnel to 10.0.0.7 is down"}},
        WorkerCase{
            "not_an_exception", []() -> int { throw 7; }, {"error", "finished"}, "int", "", {}},
        WorkerCase{"nested",
                   nested_failure,
                   {"error", "finished"},
                   "std::runtime_error",
                   "cannot read sensor",
                   {"caused by std::logic_error: bad frame header"}}),
    [](const auto& info) { return std::string(info.param.label); });

// The arguments after the callable are bound into the job, so join runs on the pool thread with
// them and returns "probe-a:12174". The callback receives that as a QString, not as a QVariant.
TEST(WorkerTypedResult, BindsArgumentsAndDeliversTheTypedValue) {
  QObject receiver;
  const QString host = QStringLiteral("probe-a");
  const int port = 12174;
  const auto join = [](const QString& h, int p) { return h + ":" + QString::number(p); };
  Worker* job = make_worker("join", join, host, port);
  QStringList received;
  job->signals()->on_result<QString>(&receiver, [&](const QString& value) { received << value; });
  QThreadPool pool;
  pool.start(job);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, WAIT_MS));
  EXPECT_EQ(received, QStringList{host + ":" + QString::number(port)});
}

TEST(WorkerTypedResult, VoidJobCallsTheCallbackWithoutValue) {
  QObject receiver;
  // Atomic because the job increments it on a pool thread. The callbacks counter is a plain int,
  // since its lambda runs on the receiver's thread, which is the main one.
  std::atomic<int> calls{0};
  int callbacks = 0;
  Worker* job = make_worker("tick", [&calls] { ++calls; });
  job->signals()->on_result<void>(&receiver, [&] { ++callbacks; });
  QThreadPool pool;
  pool.start(job);
  ASSERT_TRUE(QTest::qWaitFor([&] { return callbacks == 1; }, WAIT_MS));
  EXPECT_EQ(calls.load(), 1);
}

TEST(WorkerTypedResult, RefusesACallbackOfAnotherType) {
  QObject receiver;
  // Never handed to a pool, so the test itself has to own and delete it.
  std::unique_ptr<Worker> job(make_worker("name", [] { return QString("x"); }));
  // The mismatch is refused when the callback is registered, before anything runs. A QVariant
  // callback is accepted for the same QString job.
  EXPECT_THROW(job->signals()->on_result<int>(&receiver, [](int) {}), std::logic_error);
  EXPECT_NO_THROW(job->signals()->on_result<QVariant>(&receiver, [](const QVariant&) {}));
}

// ------------------------------------------------------- Worker lifetime ---

enum class ReceiverDies { WhileJobRuns, WithNotificationsQueued };

// Serves both PrintTo and the test name suffix, so the text must stay valid as part of a gtest
// name.
std::string label(ReceiverDies when) {
  return when == ReceiverDies::WhileJobRuns ? "WhileJobRuns" : "NotificationsQueued";
}
void PrintTo(ReceiverDies when, std::ostream* os) { *os << label(when); }

class WorkerReceiverGone : public ::testing::TestWithParam<ReceiverDies> {};

TEST_P(WorkerReceiverGone, JobEndsAndSignalsObjectIsReleased) {
  auto receiver = std::make_unique<QObject>();
  // Holds the job inside its function until the test lets it go, so in the WhileJobRuns case the
  // receiver is certain to die before the result exists. If release() comes before the job reaches
  // acquire(), the count of 1 is kept and acquire() passes at once.
  std::binary_semaphore release_job{0};
  Worker* job = make_worker("orphan", [&release_job] {
    release_job.acquire();
    return 1;
  });
  // Becomes null when the signals object is destroyed, which lets the test observe the release
  // without owning the object.
  QPointer<WorkerSignals> signals = job->signals();
  int callbacks = 0;
  job->signals()->on_result<int>(receiver.get(), [&](int) { ++callbacks; });
  QObject::connect(job->signals(), &WorkerSignals::finished, receiver.get(), [&] { ++callbacks; });
  QThreadPool pool;
  pool.start(job);

  if (GetParam() == ReceiverDies::WhileJobRuns) receiver.reset();
  release_job.release();
  // No events are processed during this wait, so in the queued case both notifications are still
  // pending when the receiver is destroyed. Qt drops events posted to a dead object, hence the
  // expected zero callbacks.
  ASSERT_TRUE(pool.waitForDone(WAIT_MS));
  receiver.reset();  // the queued case: everything was emitted, nothing delivered

  EXPECT_TRUE(QTest::qWaitFor([&] { return signals.isNull(); }, WAIT_MS));
  EXPECT_EQ(callbacks, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkerReceiverGone,
                         ::testing::Values(ReceiverDies::WhileJobRuns,
                                           ReceiverDies::WithNotificationsQueued),
                         [](const auto& info) { return label(info.param); });

TEST(WorkerLifetime, NeverStartedJobReleasesItsSignals) {
  auto* job = make_worker("unused", [] { return 1; });
  QPointer<WorkerSignals> signals = job->signals();
  // Deleted by hand because no pool ever took the job over. The wait afterwards runs the event
  // loop, so a release that happens there also counts.
  delete job;
  EXPECT_TRUE(QTest::qWaitFor([&] { return signals.isNull(); }, WAIT_MS));
}

// ----------------------------------------------------------- StillWorker ---

TEST(StillWorkerErrors, AFailingStepReportsAboutOneErrorPerPause) {
  constexpr auto pause = 50ms;
  QObject receiver;
  std::atomic<int> steps{0};
  auto* job = new StillWorker(
      "always-fails",
      [&steps](const StillWorker::Emitter&) {
        ++steps;
        throw std::runtime_error("no link");
      },
      pause);
  QSignalSpy errors(job->signals(), &WorkerSignals::error);
  QSignalSpy finished(job->signals(), &WorkerSignals::finished);
  // Fetched while the job surely exists. After start() the pointer must not be relied on, whereas
  // the stopper can still be called once the job is gone.
  const auto stop = job->stopper();
  QThreadPool pool;
  const StopOnExit guard(stop);
  QElapsedTimer window;
  window.start();
  pool.start(job);
  // Ten pauses of 50 ms, so about 500 ms in which the loop can fail again and again.
  QTest::qWait(10 * pause.count());
  stop();
  ASSERT_TRUE(pool.waitForDone(WAIT_MS));
  // Read after waitForDone, so the window covers the loop's whole run and the upper bound holds on
  // a slow machine too.
  const qint64 elapsed_ms = window.elapsed();
  QTest::qWait(20);

  // Every error needs a whole pause before it, so the window bounds the count
  // from above; a loop that stopped after its first failure stays at 1.
  EXPECT_GE(errors.count(), 2);
  // Example: a window of 520 ms allows 520 / 50 + 1 = 11 errors. The extra one leaves room for the
  // integer division.
  EXPECT_LE(errors.count(), elapsed_ms / pause.count() + 1);
  EXPECT_LE(errors.count(), steps.load());
  EXPECT_EQ(finished.count(), 0);
  for (const QList<QVariant>& args : errors) {
    const auto error = args.at(0).value<JobError>();
    EXPECT_EQ(error.name, "always-fails");
    EXPECT_EQ(error.value, "no link");
  }
}

// The pause of 60 s is six times WAIT_MS, so waitForDone can only succeed if the stop request
// interrupts the pause. The single error must still reach the main thread, and no second step may
// start.
TEST(StillWorkerErrors, StopDuringThePauseEndsPromptlyAndStillReports) {
  std::atomic<int> steps{0};
  auto* job = new StillWorker(
      "fails-once",
      [&steps](const StillWorker::Emitter&) {
        ++steps;
        throw std::runtime_error("no link");
      },
      60s);
  QSignalSpy errors(job->signals(), &WorkerSignals::error);
  const auto stop = job->stopper();
  QThreadPool pool;
  const StopOnExit guard(stop);
  pool.start(job);
  ASSERT_TRUE(QTest::qWaitFor([&] { return steps.load() == 1; }, WAIT_MS));
  stop();
  // Far shorter than the pause: the stop request cuts it short.
  ASSERT_TRUE(pool.waitForDone(WAIT_MS));
  EXPECT_TRUE(QTest::qWaitFor([&] { return errors.count() == 1; }, WAIT_MS));
  EXPECT_EQ(steps.load(), 1);
}

enum class StepEnd { ReturnsNormally, ThrowsAfterStop };

std::string label(StepEnd end) {
  return end == StepEnd::ReturnsNormally ? "ReturnsNormally" : "ThrowsAfterStop";
}
void PrintTo(StepEnd end, std::ostream* os) { *os << label(end); }

class StillWorkerStopInStep : public ::testing::TestWithParam<StepEnd> {};

// Two semaphores fix the order between the threads: the step announces itself, the test requests
// the stop, and only then may the step go on. The request is thus in place before the step returns
// or throws. A value emitted by that step is still delivered, while an exception from it is not
// reported as an error.
TEST_P(StillWorkerStopInStep, LoopEndsAfterTheStepWithoutError) {
  const StepEnd end = GetParam();
  std::counting_semaphore<4> step_entered{0};
  // Can be released twice, once by the test body and once by the guard, while the single step
  // acquires it once. The maximum has to be above 1, because releasing a semaphore beyond its
  // maximum is undefined.
  std::counting_semaphore<4> stop_sent{0};
  std::atomic<int> steps{0};
  auto* job =
      make_still_worker<int>("sleepy", [&, end](const std::function<void(int)>& emit_result) {
        const int step = steps++;
        step_entered.release();
        stop_sent.acquire();
        QThread::msleep(50);  // still inside the step when the stop arrives
        if (end == StepEnd::ThrowsAfterStop) throw std::runtime_error("interrupted");
        emit_result(step);
      });
  QObject receiver;
  std::vector<int> results;
  job->signals()->on_result<int>(&receiver, [&](int value) { results.push_back(value); });
  QSignalSpy errors(job->signals(), &WorkerSignals::error);
  QSignalSpy finished(job->signals(), &WorkerSignals::finished);
  const auto stop = job->stopper();
  QThreadPool pool;
  // If an assertion fails early, the step may still be blocked on stop_sent, and the pool's
  // destructor would wait for it forever. Stopping first and releasing second lets that step
  // finish without another one following.
  const StopOnExit guard([&] {
    stop();
    stop_sent.release();
  });
  pool.start(job);
  ASSERT_TRUE(step_entered.try_acquire_for(std::chrono::milliseconds(WAIT_MS)));
  job->soft_stop();  // the job cannot be gone: run() is still inside the step
  stop_sent.release();
  ASSERT_TRUE(pool.waitForDone(WAIT_MS));
  // Runs the event loop so that queued results, errors or a "finished" would show up before the
  // counts are checked.
  QTest::qWait(50);

  EXPECT_EQ(steps.load(), 1);
  EXPECT_EQ(errors.count(), 0);
  EXPECT_EQ(finished.count(), 0);
  // steps++ yields the value before the increment, so the only step emits 0. In the throwing case
  // emit_result is never reached and the list stays empty.
  EXPECT_EQ(results, end == StepEnd::ReturnsNormally ? std::vector<int>{0} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, StillWorkerStopInStep,
                         ::testing::Values(StepEnd::ReturnsNormally, StepEnd::ThrowsAfterStop),
                         [](const auto& info) { return label(info.param); });

TEST(StillWorkerStop, SoftStopFromAnotherThreadEndsTheLoop) {
  std::atomic<int> steps{0};
  auto* job = make_still_worker<int>("counter", [&steps](const auto& emit_result) {
    emit_result(steps++);
    QThread::msleep(2);
  });
  QObject receiver;
  std::vector<int> results;
  // Filled only by the callback on the receiver's thread, like results, so neither vector needs a
  // lock.
  std::vector<QThread*> threads;
  job->signals()->on_result<int>(&receiver, [&](int value) {
    results.push_back(value);
    threads.push_back(QThread::currentThread());
  });
  const auto stop = job->stopper();
  QThreadPool pool;
  const StopOnExit guard(stop);
  pool.start(job);
  std::thread stopper_thread([&] {
    while (steps.load() < 5) std::this_thread::sleep_for(1ms);
    stop();
  });
  // Joined before any assertion that could return early, since destroying a joinable std::thread
  // ends the program. The main thread processes no events meanwhile, so the values emitted so far
  // wait in its queue.
  stopper_thread.join();
  ASSERT_TRUE(pool.waitForDone(WAIT_MS));
  stop();  // the job is gone by now; a stopper stays usable
  // Each step emits exactly one value, so equal counts mean that nothing was lost. With values
  // starting at 0, results[i] must then equal i.
  ASSERT_TRUE(QTest::qWaitFor([&] { return int(results.size()) == steps.load(); }, WAIT_MS));

  EXPECT_GE(steps.load(), 5);
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i], int(i)) << "results out of order";
    EXPECT_EQ(threads[i], receiver.thread());
  }
}

TEST(StillWorkerLog, LogsStartAndFinishOfTheLoop) {
  // Turns on debug output of the category, and must come before the job starts so that its first
  // message is caught.
  LogCapture capture("app.jobs.debug=true");
  auto* job = new StillWorker("poller", [](const StillWorker::Emitter&) { QThread::msleep(1); });
  const auto stop = job->stopper();
  QThreadPool pool;
  const StopOnExit guard(stop);
  pool.start(job);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return capture.messages("app.jobs").contains("Starting poller"); }, WAIT_MS));
  stop();
  ASSERT_TRUE(pool.waitForDone(WAIT_MS));
  // Exact comparison: the many loop passes in between must not log anything in this category.
  EXPECT_EQ(capture.messages("app.jobs"), (QStringList{"Starting poller", "Finishing poller"}));
}

}  // namespace
}  // namespace corvexa
