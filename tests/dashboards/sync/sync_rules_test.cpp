// The synchroniser's bookkeeping on its own: which dashboards follow which
// devices, and how a job that finds no free thread waits for one or is given
// up.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <latch>
#include <stdexcept>

#include "dashboards/sync/job_starter.h"
#include "dashboards/sync/sync_device_table.h"
#include "support/log_capture.h"

namespace corvexa::dashboards {
namespace {

using namespace std::chrono_literals;

// The tests cover two parts separately: SyncDeviceTable, which shares one device record among the
// dashboards following it, and JobStarter, which retries a job until a thread pool has room. Table
// tests compare lists of serials in the order the table returns them, so they check the sorting
// too. Starter tests fill a one-thread pool with a blocker and free it at a chosen moment. Retries
// need a running event loop, so those tests wait with qWait, and the job counters are atomic
// because the pool thread changes them.
QStringList serials_of(const QList<SyncDeviceState>& states) {
  QStringList serials;
  for (const auto& state : states) serials << state.device_serial;
  return serials;
}

QStringList serials_of(const QList<SyncDevicePtr>& devices) {
  QStringList serials;
  for (const auto& device : devices) serials << device->device_serial;
  return serials;
}

TEST(SyncDeviceTable, DevicesLiveAsLongAsOneDashboardFollowsThem) {
  SyncDeviceTable table;
  table.add("first", {"SN-B", "SN-A"});
  table.add("second", {"SN-B", "SN-C"});
  // value(0) yields a null pointer for an empty list, which the assertion below catches before the
  // pointer is compared.
  const SyncDevicePtr shared = table.devices({"SN-B"}).value(0);
  ASSERT_TRUE(shared);

  EXPECT_EQ(serials_of(table.states_of("first")), QStringList({"SN-A", "SN-B"}));
  EXPECT_EQ(serials_of(table.devices()), QStringList({"SN-A", "SN-B", "SN-C"}));

  // SN-B was added by both dashboards, so removing the first releases only SN-A.
  EXPECT_EQ(table.remove("first"), QStringList({"SN-A"}));
  EXPECT_TRUE(table.contains("SN-B"));
  // The second dashboard still sees the same record, states included.
  EXPECT_EQ(table.devices({"SN-B"}).value(0), shared);
  EXPECT_TRUE(table.states_of("first").isEmpty());

  EXPECT_EQ(table.remove("second"), QStringList({"SN-B", "SN-C"}));
  EXPECT_TRUE(table.empty());
  EXPECT_TRUE(table.devices({"SN-B"}).isEmpty());
}

TEST(SyncDeviceTable, AddingTheSameDashboardAgainKeepsTheDeviceRecord) {
  SyncDeviceTable table;
  table.add("first", {"SN-A"});
  const SyncDevicePtr before = table.devices().value(0);
  // Written through the shared pointer into the table's own record; if the second add replaced
  // that record, the status would be lost.
  before->sync_pull_status = SyncStatus::OK;
  table.add("first", {"SN-A"});
  EXPECT_EQ(table.devices().value(0), before);
  EXPECT_EQ(table.states_of("first").value(0).sync_pull_status, SyncStatus::OK);
  // Adding twice does not count as two followers, so a single remove releases the device.
  EXPECT_EQ(table.remove("first"), QStringList({"SN-A"}));
}

TEST(SyncDeviceTable, PullsTakeOnlyRegisteredSerials) {
  SyncDeviceTable table;
  table.add("first", {"SN-A", "SN-B"});
  // An unregistered serial is skipped and leaves no null entry in the list.
  EXPECT_EQ(serials_of(table.devices({"SN-B", "SN-GONE"})), QStringList({"SN-B"}));
  EXPECT_TRUE(table.devices({"SN-GONE"}).isEmpty());
}

TEST(SyncDeviceTable, PushStateChangesAreReportedOnce) {
  SyncDeviceTable table;
  table.add("first", {"SN-A"});
  // The result tells whether the stored status changed. Repeating OK gives false, and so does an
  // unknown serial, which has nothing to change.
  EXPECT_TRUE(table.set_push_status("SN-A", SyncStatus::OK));
  EXPECT_FALSE(table.set_push_status("SN-A", SyncStatus::OK));
  EXPECT_TRUE(table.set_push_status("SN-A", SyncStatus::CONNECTION_PROBLEM));
  EXPECT_FALSE(table.set_push_status("SN-UNKNOWN", SyncStatus::OK));
  EXPECT_EQ(table.states_of("first").value(0).sync_push_status, SyncStatus::CONNECTION_PROBLEM);
  EXPECT_EQ(table.states_of("first").value(0).sync_pull_status, SyncStatus::UNKNOWN);
}

// A pool of one thread that a blocker holds until released.
class BusyPool {
public:
  BusyPool() {
    pool_.setMaxThreadCount(1);
    pool_.start([this] {
      started_.count_down();
      while (!released_) QThread::msleep(2);
    });
    // Waits until the blocker is really running, so the only thread is taken when the constructor
    // returns.
    started_.wait();
  }
  ~BusyPool() {
    // Has to come before waitForDone, which would otherwise wait forever for the blocker's loop.
    release();
    pool_.waitForDone();
  }
  void release() { released_ = true; }
  QThreadPool& pool() { return pool_; }

private:
  QThreadPool pool_;
  std::latch started_{1};
  std::atomic<bool> released_{false};
};

struct StartCase {
  const char* name;
  // The number of retry waits allowed after the first refusal; with 0 the job is given up at once.
  int max_tries;
  // The pool is freed after this many retry waits; -1: never.
  int free_after_waits;
  bool runs;
};

// GoogleTest finds this by argument type and prints the row's name in place of its raw bytes.
void PrintTo(const StartCase& row, std::ostream* out) { *out << row.name; }

class JobStarterTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(JobStarterTest, WaitsForAFreeThreadOrGivesUp) {
  const StartCase& row = GetParam();
  constexpr auto WAIT = 50ms;
  // The rule switches on debug output, without which the retry messages counted below would not be
  // captured.
  test::LogCapture log("app.dashboards.debug=true");
  BusyPool busy;
  JobStarter starter(busy.pool(), {WAIT, row.max_tries});
  std::atomic<int> runs{0};
  starter.start("counting", [&] { ++runs; });

  if (row.free_after_waits == 0) busy.release();
  // Half a wait is taken off so that the release falls between two tries: for 3 waits it comes at
  // 125 ms, after the try at about 100 ms and before the one at about 150 ms.
  if (row.free_after_waits > 0)
    QTimer::singleShot(WAIT * row.free_after_waits - WAIT / 2, [&] { busy.release(); });
  // Runs the event loop for three waits longer than the retries can take, 350 ms for 4 tries, so
  // the outcome is settled before the pool is freed for good.
  QTest::qWait(static_cast<int>((WAIT * (row.max_tries + 3)).count()));
  busy.release();
  busy.pool().waitForDone();
  QCoreApplication::processEvents();

  EXPECT_EQ(runs, row.runs ? 1 : 0);
  EXPECT_EQ(starter.waiting(), 0);
  const bool gave_up =
      log.contains("Request will be cancelled - timeout on waiting for free thread");
  EXPECT_EQ(gave_up, !row.runs);
  if (!row.runs) {
    // One message is logged per retry wait, so 3 tries give three and 0 tries give none.
    EXPECT_EQ(log.messages(nullptr, QtDebugMsg)
                  .filter("Thread pool is exhausted, trying to retry self little bit later")
                  .size(),
              row.max_tries);
  }
}

INSTANTIATE_TEST_SUITE_P(Rule, JobStarterTest,
                         ::testing::Values(StartCase{"FreedDuringTheFirstWait", 3, 0, true},
                                           StartCase{"FreedBeforeTheLastTry", 4, 3, true},
                                           StartCase{"NeverFreed", 3, -1, false},
                                           StartCase{"NoRetriesAllowed", 0, -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JobStarter, AFreeThreadRunsTheJobAtOnceWithoutRetrying) {
  test::LogCapture log("app.dashboards.debug=true");
  QThreadPool pool;
  pool.setMaxThreadCount(1);
  // With a wait of 10 s, a job sent to the retry path could not have run by the time the counter
  // is read.
  JobStarter starter(pool, {10s, 3});
  std::atomic<int> runs{0};
  starter.start("counting", [&] { ++runs; });
  pool.waitForDone();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(log.contains("Thread pool is exhausted"));
}

TEST(JobStarter, StoppingDropsWaitingJobsAndRefusesNewOnes) {
  BusyPool busy;
  // A thousand tries of 20 ms last about 20 s, so the job cannot run out of tries before stop is
  // called.
  JobStarter starter(busy.pool(), {20ms, 1000});
  std::atomic<int> runs{0};
  starter.start("waiting", [&] { ++runs; });
  EXPECT_EQ(starter.waiting(), 1);
  starter.stop();
  EXPECT_EQ(starter.waiting(), 0);
  busy.release();
  busy.pool().waitForDone();
  starter.start("after stop", [&] { ++runs; });
  // Five retry intervals, enough for a timer left behind by stop to fire and be noticed.
  QTest::qWait(100);
  busy.pool().waitForDone();
  EXPECT_EQ(runs, 0);
}

TEST(JobStarter, AJobThatThrowsIsLoggedWithItsName) {
  test::LogCapture log;
  QThreadPool pool;
  JobStarter starter(pool, {10ms, 3});
  starter.start("failing pull", [] { throw std::runtime_error("device gone"); });
  pool.waitForDone();
  // The message may reach the log later than the end of the job, so it is polled for while events
  // are processed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("device gone"); }, 2000));
  EXPECT_TRUE(log.contains("failing pull"));
}

}  // namespace
}  // namespace corvexa::dashboards
