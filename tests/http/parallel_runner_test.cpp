// The bounded parallel runner: outcomes in input order, never more than its
// width at once, the first refusal or failure stopping what has not started
// while what runs finishes, and helpers that start late touching nothing.

#include "http/parallel_runner.h"

#include <gtest/gtest.h>

#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace corvexa::http {
namespace {

using namespace std::chrono_literals;

// Waits (at most 10 s, so a broken runner fails instead of hanging) until
// `ready` holds; true when it did.
template <class Ready>
bool wait_until(std::mutex& mutex, std::condition_variable& changed, Ready ready) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, 10s, ready);
}

class ParallelRunnerTest : public ::testing::Test {
protected:
  void SetUp() override { pool_.setMaxThreadCount(16); }
  void TearDown() override { pool_.waitForDone(); }
  QThreadPool pool_;
};

struct WidthCase {
  const char* name;
  int width;
  bool with_pool;
  int at_most_at_once;  // the width the run may really use
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class RunnerWidth : public ParallelRunnerTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(RunnerWidth, GivesEveryOutcomeInInputOrderAndKeepsToItsWidth) {
  const WidthCase& c = GetParam();
  const ParallelRunner runner(c.with_pool ? &pool_ : nullptr, c.width);
  constexpr int ITEMS = 40;
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  const auto outcomes = runner.run(ITEMS, [&](qsizetype index) {
    const int now = ++running;
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    {
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    }
    // Later items end sooner, so items end out of order when several run.
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (ITEMS - index)));
    --running;
    return QStringLiteral("item %1").arg(index);
  });
  ASSERT_EQ(outcomes.size(), size_t(ITEMS));
  for (int i = 0; i < ITEMS; ++i) {
    ASSERT_EQ(outcomes[i].state, RunState::DONE) << i;
    EXPECT_EQ(*outcomes[i].value, QStringLiteral("item %1").arg(i));
  }
  EXPECT_LE(most.load(), c.at_most_at_once);
  EXPECT_LE(int(threads.size()), c.at_most_at_once);
  if (c.at_most_at_once == 1) {
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()})
        << "no helper: everything on the calling thread";
  } else {
    EXPECT_GT(most.load(), 1) << "items overlapped";
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, RunnerWidth,
                         ::testing::Values(WidthCase{"One", 1, true, 1},
                                           WidthCase{"Four", 4, true, 4},
                                           WidthCase{"EightWithoutPool", 8, false, 1},
                                           WidthCase{"ZeroMeansOne", 0, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParallelRunnerTest, NothingToRunCallsNothing) {
  const ParallelRunner runner(&pool_, 4);
  int calls = 0;
  EXPECT_TRUE(runner.run(0, [&](qsizetype) { return ++calls; }).empty());
  EXPECT_EQ(calls, 0);
}

// Items 0, 1 and 2 run at once (width 3). Item 1 ends the run once the other
// two have started, by a refused value or by throwing; items 0 and 2 end only
// after they saw the run stop. The items after them must never start.
struct StopCase {
  const char* name;
  bool throws;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class RunnerStop : public ParallelRunnerTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RunnerStop, FirstRefusalStopsWhatHasNotStartedAndLetsTheRunningFinish) {
  const ParallelRunner runner(&pool_, 3);
  std::mutex mutex;
  std::condition_variable changed;
  std::set<qsizetype> started;
  bool others_saw_stop = true;
  const auto task = [&](qsizetype index, const RunControl& run) -> int {
    {
      std::lock_guard lock(mutex);
      started.insert(index);
    }
    changed.notify_all();
    if (index == 1) {
      EXPECT_TRUE(wait_until(mutex, changed, [&] { return started.size() == 3; }));
      if (GetParam().throws) throw std::runtime_error("the device went away");
      return 500;
    }
    // Polls: the stop is the runner's, set after item 1 returned.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!run.stopped() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(1ms);
    std::lock_guard lock(mutex);
    others_saw_stop = others_saw_stop && run.stopped();
    return 200;
  };
  const auto outcomes = runner.run(10, task, [](int status) { return status != 200; });

  EXPECT_TRUE(others_saw_stop);
  EXPECT_EQ(started, (std::set<qsizetype>{0, 1, 2}));
  ASSERT_EQ(outcomes.size(), 10u);
  EXPECT_EQ(outcomes[0].state, RunState::DONE);
  EXPECT_EQ(outcomes[0].value, 200);
  EXPECT_EQ(outcomes[2].state, RunState::DONE) << "a running item finishes";
  EXPECT_EQ(outcomes[2].value, 200);
  for (size_t i = 3; i < outcomes.size(); ++i) {
    EXPECT_EQ(outcomes[i].state, RunState::NOT_STARTED) << i;
    EXPECT_FALSE(outcomes[i].value) << i;
  }
  if (GetParam().throws) {
    EXPECT_EQ(outcomes[1].state, RunState::FAILED);
    ASSERT_TRUE(first_error(outcomes));
    try {
      std::rethrow_exception(first_error(outcomes));
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "the device went away");
    }
  } else {
    EXPECT_EQ(outcomes[1].state, RunState::DONE);
    EXPECT_EQ(outcomes[1].value, 500) << "the refused value is kept";
    EXPECT_FALSE(first_error(outcomes));
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, RunnerStop,
                         ::testing::Values(StopCase{"ByARefusedValue", false},
                                           StopCase{"ByAnException", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParallelRunnerTest, WithoutAStopRuleARefusalIsJustAValue) {
  const ParallelRunner runner(&pool_, 4);
  const auto outcomes = runner.run(12, [](qsizetype index) { return index % 3 == 0 ? 404 : 200; });
  for (const auto& outcome : outcomes) EXPECT_EQ(outcome.state, RunState::DONE);
}

// A pool whose only thread is taken: the helpers wait in its queue, the
// caller does all the work, and the helpers that start after the run ended
// must not call the task, whose captures are gone by then.
TEST_F(ParallelRunnerTest, HelpersThatStartLateTouchNothing) {
  QThreadPool busy;
  busy.setMaxThreadCount(1);
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  busy.start([&] { wait_until(mutex, changed, [&] { return release; }); });

  std::atomic<bool> returned{false};
  std::atomic<int> calls_after_return{0};
  const ParallelRunner runner(&busy, 4);
  const auto outcomes = runner.run(5, [&](qsizetype index) {
    if (returned) ++calls_after_return;
    return index;
  });
  returned = true;
  for (const auto& outcome : outcomes) EXPECT_EQ(outcome.state, RunState::DONE);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  busy.waitForDone();
  EXPECT_EQ(calls_after_return.load(), 0);
}

}  // namespace
}  // namespace corvexa::http
