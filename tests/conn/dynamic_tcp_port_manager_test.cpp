// Local port allocation: block claims between program instances, reuse of
// given-back ports, skipping ports someone else listens on, running out of
// blocks and parallel callers. Runs in a private network namespace, so the
// fixed ports are free unless a test occupies them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QHostAddress>
#include <QMutex>
#include <QStringList>
#include <QTcpServer>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "conn/dynamic_tcp_port_manager.h"
#include "support/log_capture.h"

namespace corvexa::conn {
namespace {

using test::LogCapture;

// The blocks are claimed in table order, so the tests count on these two being first. A block's
// `first` is the port the manager listens on as its claim and `last` is exclusive, so {20000,
// 20003} hands out just 20001 and 20002.
constexpr TcpPortBlock BLOCK_1 = TCP_PORT_FREE_BLOCKS[0];
constexpr TcpPortBlock BLOCK_2 = TCP_PORT_FREE_BLOCKS[1];
constexpr int BASE = BLOCK_1.first + 1;  // first port handed out by a fresh manager

// Stands in for another program holding ports on the same computer.
class ForeignListeners {
public:
  bool occupy(int port) {
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(QHostAddress::LocalHost, static_cast<quint16>(port))) return false;
    servers_.push_back(std::move(server));
    return true;
  }

private:
  // Keeps each server listening until the end of the test; destroying one would free its port.
  std::vector<std::unique_ptr<QTcpServer>> servers_;
};

std::vector<int> take_ports(DynamicTcpPortManager& manager, int count) {
  std::vector<int> ports;
  for (int i = 0; i < count; ++i) ports.push_back(manager.get_free_port());
  return ports;
}

// Both ends are included. A `last` below `first` gives an empty list, which the cases with `taken`
// 0 need: they ask for BASE to BASE - 1.
std::vector<int> port_range(int first, int last) {
  std::vector<int> ports;
  for (int port = first; port <= last; ++port) ports.push_back(port);
  return ports;
}

QString recycling_warning(int port) {
  return QStringLiteral("Port %1 is in use ! Recycling dont work").arg(port);
}

QString collision_warning(int port) {
  return QStringLiteral("Port %1 is in use ! Collision in base range").arg(port);
}

// ------------------------------------------------------------ allocation ---

// Take `taken` ports, give `recycled` back, let a foreign program listen on
// `occupied`, then the next ports must be `expected`.
struct AllocationCase {
  // Becomes part of the test name, so letters, digits and underscores only, and different in every
  // case.
  const char* label;
  int taken;
  // Given back in this order, which is also the order they should go out again. May name ports
  // that were not handed out, or one port twice.
  std::vector<int> recycled;
  std::vector<int> occupied;
  std::vector<int> expected;
  // Each of these must be logged. An empty list is stricter: then no warning at all may appear.
  QStringList expected_warnings;
};

// Keeps test names readable in ctest (instead of a byte dump).
void PrintTo(const AllocationCase& tc, std::ostream* os) { *os << tc.label; }

class PortAllocation : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(PortAllocation, HandsOutTheExpectedPorts) {
  const AllocationCase& tc = GetParam();
  LogCapture log;
  DynamicTcpPortManager manager;
  ForeignListeners foreign;
  EXPECT_EQ(take_ports(manager, tc.taken), port_range(BASE, BASE + tc.taken - 1));
  for (int port : tc.recycled) manager.recycle_port(port);
  // Occupied only now, after the manager has handed the recycled ports out and taken them back. It
  // holds no listener on the ports it hands out, so the foreign server can bind them.
  for (int port : tc.occupied) ASSERT_TRUE(foreign.occupy(port)) << port;

  // With 3 taken, BASE and BASE + 1 given back and BASE occupied, the first call passes over BASE
  // with a warning and returns BASE + 1; the second finds no recycled port left and goes on to
  // BASE + 3.
  EXPECT_EQ(take_ports(manager, int(tc.expected.size())), tc.expected);
  for (const QString& warning : tc.expected_warnings) {
    EXPECT_TRUE(log.messages("app.conn.ports", QtWarningMsg).contains(warning))
        << warning.toStdString();
  }
  if (tc.expected_warnings.isEmpty()) {
    EXPECT_EQ(log.messages("app.conn.ports", QtWarningMsg), QStringList{});
  }
}

// In busy_fresh_skipped a single call steps over BASE and BASE + 1, logs a warning for each and
// returns BASE + 2. In given_back_twice_goes_out_once the second return only causes a warning, so
// BASE goes out once and the next call gets BASE + 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortAllocation,
    ::testing::Values(AllocationCase{"fresh_manager", 0, {}, {}, {BASE, BASE + 1}, {}},
                      AllocationCase{"recycled_before_fresh_oldest_first",
                                     3,
                                     {BASE + 1, BASE},
                                     {},
                                     {BASE + 1, BASE, BASE + 3},
                                     {}},
                      AllocationCase{"busy_recycled_skipped_for_next_recycled",
                                     3,
                                     {BASE, BASE + 1},
                                     {BASE},
                                     {BASE + 1, BASE + 3},
                                     {recycling_warning(BASE)}},
                      AllocationCase{"busy_recycled_skipped_for_fresh",
                                     2,
                                     {BASE},
                                     {BASE},
                                     {BASE + 2},
                                     {recycling_warning(BASE)}},
                      AllocationCase{"busy_fresh_skipped",
                                     0,
                                     {},
                                     {BASE, BASE + 1},
                                     {BASE + 2},
                                     {collision_warning(BASE), collision_warning(BASE + 1)}},
                      AllocationCase{
                          "never_allocated_ignored", 1, {-1, 0}, {}, {BASE + 1, BASE + 2}, {}},
                      AllocationCase{"given_back_twice_goes_out_once",
                                     2,
                                     {BASE, BASE},
                                     {},
                                     {BASE, BASE + 2},
                                     {QStringLiteral("Port %1 was already given back").arg(BASE)}}),
    [](const auto& info) { return std::string(info.param.label); });

// Two managers in one process act as two programs: the second finds the first port of block 1
// listened on and moves to block 2. The last check shows that this does not disturb the first
// manager's count.
TEST(PortBlocks, SecondInstanceClaimsTheNextBlock) {
  DynamicTcpPortManager first_instance;
  DynamicTcpPortManager second_instance;
  EXPECT_EQ(first_instance.get_free_port(), BASE);
  EXPECT_EQ(second_instance.get_free_port(), BLOCK_2.first + 1);
  EXPECT_EQ(first_instance.get_free_port(), BASE + 1);
}

TEST(PortBlocks, UsedUpBlockClaimsTheNextAndKeepsItsClaim) {
  DynamicTcpPortManager manager;
  const int block_size = BLOCK_1.last - BLOCK_1.first - 1;
  EXPECT_EQ(take_ports(manager, block_size), port_range(BASE, BLOCK_1.last - 1));
  EXPECT_EQ(manager.get_free_port(), BLOCK_2.first + 1);
  // Ports of the used-up block may still be held by callers, so its claim must stay; otherwise
  // another instance could claim the block and hand the same ports out again.
  EXPECT_TRUE(DynamicTcpPortManager::is_port_in_use(BLOCK_1.first));
  EXPECT_TRUE(DynamicTcpPortManager::is_port_in_use(BLOCK_2.first));
}

TEST(PortBlocks, ClaimsAreReleasedByCloseAndByDestruction) {
  {
    DynamicTcpPortManager manager;
    manager.get_free_port();
    ASSERT_TRUE(DynamicTcpPortManager::is_port_in_use(BLOCK_1.first));
    manager.close_listeners();
    EXPECT_FALSE(DynamicTcpPortManager::is_port_in_use(BLOCK_1.first));

    // The first manager still exists here, so this claim succeeds because of close_listeners()
    // alone.
    DynamicTcpPortManager other_instance;
    EXPECT_EQ(other_instance.get_free_port(), BASE) << "block 1 can be claimed again";
  }
  // By now the claim belonged to other_instance, so it is its destructor that is tested here.
  EXPECT_FALSE(DynamicTcpPortManager::is_port_in_use(BLOCK_1.first));
}

// ------------------------------------------------------------ exhaustion ---

struct ExhaustionCase {
  const char* label;
  std::vector<TcpPortBlock> blocks;
  bool first_ports_occupied;  // by a foreign program
  std::vector<int> ports_before_failure;
};

void PrintTo(const ExhaustionCase& tc, std::ostream* os) { *os << tc.label; }

class PortExhaustion : public ::testing::TestWithParam<ExhaustionCase> {};

TEST_P(PortExhaustion, FailsWithTheNoFreeBlockMessage) {
  const ExhaustionCase& tc = GetParam();
  ForeignListeners foreign;
  if (tc.first_ports_occupied) {
    for (const TcpPortBlock& block : tc.blocks) ASSERT_TRUE(foreign.occupy(block.first));
  }
  DynamicTcpPortManager manager(tc.blocks);
  EXPECT_EQ(take_ports(manager, int(tc.ports_before_failure.size())), tc.ports_before_failure);
  // Asked twice, since running out must give the same error again and not let a later call return
  // something else.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      const int port = manager.get_free_port();
      ADD_FAILURE() << "got port " << port;
    } catch (const DynamicTcpPortManager::NoFreeBlockError& error) {
      EXPECT_STREQ(error.what(),
                   "There is no free TCP_BLOCK, too many application instances are running ?");
    }
  }
}

// {20000, 20003} has two ports to give, 20001 and 20002. {20010, 20011} has none, because 20011 -
// 20010 - 1 is 0, so the manager must pass over both such blocks and then fail instead of
// returning a claim port.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortExhaustion,
    ::testing::Values(ExhaustionCase{"every_first_port_taken",
                                     {TCP_PORT_FREE_BLOCKS.begin(), TCP_PORT_FREE_BLOCKS.end()},
                                     true,
                                     {}},
                      ExhaustionCase{"only_block_used_up", {{20000, 20003}}, false, {20001, 20002}},
                      ExhaustionCase{
                          "blocks_without_ports", {{20010, 20011}, {20020, 20021}}, false, {}},
                      ExhaustionCase{"no_blocks", {}, false, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// ------------------------------------------------------------- threading ---

TEST(PortThreads, ParallelCallersNeverShareAPort) {
  constexpr int THREADS = 8;
  constexpr int PORTS_EACH = 40;  // more than two blocks' worth in all
  DynamicTcpPortManager manager;
  // Sized before the threads start: each thread holds a reference to its own element, which must
  // not move, and no two threads write to the same one.
  std::vector<std::vector<int>> taken(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&manager, &mine = taken[t], t] {
      for (int i = 0; i < PORTS_EACH; ++i) {
        mine.push_back(manager.get_free_port());
        // Some callers close a tunnel now and then, as real ones do.
        if (t % 2 == 0 && i % 5 == 0) manager.recycle_port(mine.back());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  // A recycled port may rightly go out again, but never while it is held.
  std::multiset<int> held;
  for (int t = 0; t < THREADS; ++t) {
    for (int i = 0; i < PORTS_EACH; ++i) {
      // Must be the same condition as in the threads. It leaves out 8 ports for each of the 4 even
      // threads (i = 0, 5, ... 35), so 320 - 32 = 288 ports stay held.
      if (t % 2 == 0 && i % 5 == 0) continue;
      held.insert(taken[t][i]);
    }
  }
  const std::set<int> distinct(held.begin(), held.end());
  EXPECT_EQ(distinct.size(), held.size());
}

// ------------------------------------------------------------- probing ---

TEST(PortProbe, TellsListenedPortsFromFreeOnes) {
  ForeignListeners foreign;
  ASSERT_TRUE(foreign.occupy(BASE));
  struct Probe {
    int port;
    bool in_use;
  };
  // 0, -1 and 70000 are no ports anyone can listen on and must read as free. Cut to 16 bits, 70000
  // would turn into 4464 and probe the wrong port.
  for (const Probe& probe : {Probe{BASE, true}, Probe{BASE + 1, false}, Probe{0, false},
                             Probe{-1, false}, Probe{70000, false}}) {
    EXPECT_EQ(DynamicTcpPortManager::is_port_in_use(probe.port), probe.in_use) << probe.port;
  }
}

// Out of descriptors the probe cannot be made; that must not pass for "nobody
// listens", and the port must not be lost either.
TEST(PortProbe, APortThatCannotBeProbedIsNeitherHandedOutNorDropped) {
  DynamicTcpPortManager manager;
  ASSERT_EQ(manager.get_free_port(), BASE);  // the block is claimed
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup() returns the lowest unused descriptor number. With that number as the limit no new
  // descriptor can be opened, while the ones already open stay usable: if it is 7, only 0 to 6 are
  // allowed and they are all in use.
  const int lowest_free = ::dup(0);
  ::close(lowest_free);
  rlimit exhausted = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges.
  exhausted.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);
  const bool in_use = DynamicTcpPortManager::is_port_in_use(BASE + 1);
  const std::optional<bool> probed = DynamicTcpPortManager::probe_port(BASE + 1);
  std::string failure;
  std::exception_ptr thrown;
  try {
    const int port = manager.get_free_port();
    failure = "handed out " + std::to_string(port);
  } catch (...) {
    thrown = std::current_exception();
  }
  // Back to a usable limit before the exception is looked at: the sanitizer
  // build's type checks need descriptors of their own.
  ::setrlimit(RLIMIT_NOFILE, &saved);
  if (thrown) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::runtime_error& error) {
      failure = error.what();
    }
  }

  EXPECT_TRUE(in_use);
  // Tests for an empty optional, meaning no answer; a contained `false` would count as a value and
  // fail. The yes/no version above has to report such a port as in use, so that no caller takes it
  // for free.
  EXPECT_FALSE(probed);
  EXPECT_THAT(failure, ::testing::StartsWith("Cannot probe port " + std::to_string(BASE + 1)));
  EXPECT_EQ(manager.get_free_port(), BASE + 1) << "the port stayed in line";
}

}  // namespace
}  // namespace corvexa::conn
