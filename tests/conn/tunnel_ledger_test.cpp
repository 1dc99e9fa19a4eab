// The tunnel ledger: what a console records of its tunnels, and what a
// console started later ends of a killed one's leftovers, never touching a
// process that merely got a recorded pid again or a live console's tunnels.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "conn/process_identity.h"
#include "conn/secured_connection_manager.h"
#include "conn/tunnel_ledger.h"
#include "core/json_format.h"
#include "core/settings.h"
#include "support/free_port.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

namespace corvexa::conn {
namespace {

using namespace std::chrono_literals;

// Cuts the ports 24100 to 24899 into 20 blocks of 40 with no gap or overlap: the first is
// 24100-24139, the last 24860-24899, as the loop stops before 24900.
std::vector<TcpPortBlock> test_blocks() {
  std::vector<TcpPortBlock> blocks;
  for (int first = 24100; first < 24900; first += 40) blocks.push_back({first, first + 39});
  return blocks;
}

SecuredConnectionOptions helper_options() {
  SecuredConnectionOptions options;
  options.ssh_program = CORVEXA_TUNNEL_HELPER;  // answers HTTP like a device behind a tunnel
  options.port_blocks = test_blocks();
  options.timing.tunnel_open = {300ms, 100ms};
  options.timing.api_timeouts = {2000ms, 2000ms};
  return options;
}

// Together with a pid this tells a process from a later one that got the same number. Gives -1
// when process_stat has nothing for the pid, which no real start time equals.
qint64 start_ticks(qint64 pid) {
  const auto stat = process_stat(pid);
  return stat ? stat->start_ticks : -1;
}

// The entry is read back through TunnelLedger objects the test makes itself, not through the
// manager, and is compared with the live ssh process and with this process as its owner.
TEST(TunnelLedgerTest, ListsEachOpenTunnelUntilItIsClosed) {
  corvexa::save_database(QJsonArray{QJsonObject{{"type", "device"},
                                                {"id", "gate"},
                                                {"name", "gate"},
                                                {"ip", "10.9.9.9"},
                                                {"user_role", "admin"},
                                                {"key", "/keys/admin.id"}}});
  SecuredConnectionManager manager(helper_options());
  ASSERT_EQ(manager._connect(corvexa::get_database().at(0).toObject()), AttemptResult::CONNECTED);
  const auto connection = manager.get_connection("gate");
  const qint64 pid = connection->ssh_proc->pid();

  const QString path = corvexa::get_settings_path("tunnels.json");
  struct stat info {};
  ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
  // The mask drops the file type bits that st_mode also carries, so only the permissions are
  // compared: read and write for the owner, nothing for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const QList<TunnelLedgerEntry> entries = TunnelLedger().entries();
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].pid, pid);
  EXPECT_EQ(entries[0].started, start_ticks(pid));
  EXPECT_EQ(entries[0].program, CORVEXA_TUNNEL_HELPER);
  // The expected forwards are derived from the ports the open connection reports, as these are not
  // known before it connects.
  EXPECT_EQ(entries[0].forwards, tunnel_forwards("admin", connection->ports()));
  EXPECT_EQ(entries[0].device_id, "gate");
  EXPECT_EQ(entries[0].owner_pid, QCoreApplication::applicationPid());
  EXPECT_EQ(entries[0].owner_started, start_ticks(QCoreApplication::applicationPid()));

  manager._diconnect(corvexa::get_database().at(0).toObject(), false);
  EXPECT_TRUE(TunnelLedger().entries().isEmpty());
}

// What a killed console left in the ledger, and whether a console started
// after it ends the recorded process.
enum class Owner { KILLED_CONSOLE, CONSOLE_WHOSE_PID_WAS_REUSED, RUNNING_CONSOLE };
// Each value after the first falsifies one thing about a leftover that is otherwise recorded
// truly, so a case shows that this one mismatch is enough to spare the process.
enum class Recorded { AS_IT_RUNS, OTHER_START_TIME, OTHER_PROGRAM, OTHER_FORWARDS, BEFORE_REBOOT };

// With ended and kept both false the entry is dropped while the process it names is left alone.
struct LeftoverCase {
  const char* name;
  Owner owner;
  Recorded recorded;
  bool ended;
  bool kept;  // the entry stays in the ledger
};

void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.name; }

class LeftoverTunnelTest : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(LeftoverTunnelTest, EndsOnlyTheTunnelsOfConsolesThatAreGone) {
  const LeftoverCase& c = GetParam();
  // The same forward goes into the helper's command line and into the entry, so the two agree
  // unless a case changes the entry.
  const int port = test::free_port();
  const QString forward = QStringLiteral("localhost:%1:localhost:80").arg(port);
  // The recorded "tunnel" (the helper as ssh) and, for a running console, a
  // process standing in for it.
  const auto tunnel = ChildProcess::start(
      CORVEXA_TUNNEL_HELPER,
      {"-NT", "-L", forward, "-o", "ExitOnForwardFailure=yes", "aiops@10.9.9.9"});
  const auto console = ChildProcess::start("/bin/sleep", {"300"});
  // Supplies the pid of a process that has already exited, which is why the test waits for its end
  // before using the pid as an owner.
  const auto ended_console = ChildProcess::start("/bin/true", {});
  ASSERT_TRUE(ended_console->wait_for_exit(5s));

  QJsonObject entry{{"pid", tunnel->pid()},
                    {"started", start_ticks(tunnel->pid())},
                    {"program", CORVEXA_TUNNEL_HELPER},
                    {"forwards", QJsonArray{forward}},
                    {"device_id", "gate"}};
  switch (c.owner) {
    case Owner::KILLED_CONSOLE:
      entry["owner_pid"] = ended_console->pid();
      // A start time this close to boot does not fit a process that picks up the freed pid while
      // the test runs, so the owner still counts as gone.
      entry["owner_started"] = 1;
      break;
    case Owner::CONSOLE_WHOSE_PID_WAS_REUSED:
      entry["owner_pid"] = QCoreApplication::applicationPid();
      // The pid belongs to a live process, this one, but the start time is one tick off. An owner
      // check by pid alone would take the console for running and keep the tunnel.
      entry["owner_started"] = start_ticks(QCoreApplication::applicationPid()) - 1;
      break;
    case Owner::RUNNING_CONSOLE:
      entry["owner_pid"] = console->pid();
      entry["owner_started"] = start_ticks(console->pid());
      break;
  }
  QString boot = boot_id();
  switch (c.recorded) {
    case Recorded::AS_IT_RUNS: break;
    case Recorded::OTHER_START_TIME: entry["started"] = start_ticks(tunnel->pid()) - 7; break;
    case Recorded::OTHER_PROGRAM: entry["program"] = LINUX_SSH_PROGRAM; break;
    case Recorded::OTHER_FORWARDS:
      // The helper was started with port, the entry says port + 1: same pid, start time and
      // program, yet not the recorded tunnel.
      entry["forwards"] = QJsonArray{QStringLiteral("localhost:%1:localhost:80").arg(port + 1)};
      break;
    // Pids and start ticks begin anew with each boot, so an entry from another boot says nothing
    // about the processes of this one.
    case Recorded::BEFORE_REBOOT: boot = "an-earlier-boot"; break;
  }
  // The file is written by hand because TunnelLedger::add would record this live process as the
  // owner.
  ASSERT_TRUE(test::write_file(
      corvexa::get_settings_path("tunnels.json"),
      to_settings_json(QJsonObject{{"boot_id", boot}, {"tunnels", QJsonArray{entry}}})));
  // The port has to be open before the manager starts. Otherwise a closed port at the end could
  // mean that the helper had not yet begun to listen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return DynamicTcpPortManager::is_port_in_use(port); }, 5000));

  test::LogCapture log;
  SecuredConnectionManager manager(helper_options());
  manager.defered_start();
  // Runs before the checks, so the cases that spare the tunnel also show that closing a manager's
  // own tunnels does not reach those of another console.
  manager.close_all();

  EXPECT_EQ(tunnel->running(), !c.ended);
  EXPECT_EQ(DynamicTcpPortManager::is_port_in_use(port), !c.ended);
  EXPECT_TRUE(console->running());
  EXPECT_EQ(log.contains(QStringLiteral("Ended leftover ssh tunnel pid %1").arg(tunnel->pid())),
            c.ended);
  const QList<TunnelLedgerEntry> left = TunnelLedger().entries();
  EXPECT_EQ(left.size(), c.kept ? 1 : 0);
  // Cleans up the cases in which the tunnel was rightly left running, and the sleeping console of
  // every case.
  tunnel->terminate();
  console->terminate();
}

// Only a true entry of a gone console ends its tunnel. A mismatch drops the entry and spares the
// process, as in tunnel_pid_reused with false, false; a running owner keeps both, as in
// console_still_running with false, true.
INSTANTIATE_TEST_SUITE_P(
    Ledgers, LeftoverTunnelTest,
    ::testing::Values(LeftoverCase{"killed_console", Owner::KILLED_CONSOLE, Recorded::AS_IT_RUNS,
                                   true, false},
                      LeftoverCase{"console_pid_reused", Owner::CONSOLE_WHOSE_PID_WAS_REUSED,
                                   Recorded::AS_IT_RUNS, true, false},
                      LeftoverCase{"tunnel_pid_reused", Owner::KILLED_CONSOLE,
                                   Recorded::OTHER_START_TIME, false, false},
                      LeftoverCase{"pid_reused_by_another_program", Owner::KILLED_CONSOLE,
                                   Recorded::OTHER_PROGRAM, false, false},
                      LeftoverCase{"pid_reused_by_another_tunnel", Owner::KILLED_CONSOLE,
                                   Recorded::OTHER_FORWARDS, false, false},
                      LeftoverCase{"recorded_before_a_reboot", Owner::KILLED_CONSOLE,
                                   Recorded::BEFORE_REBOOT, false, false},
                      LeftoverCase{"console_still_running", Owner::RUNNING_CONSOLE,
                                   Recorded::AS_IT_RUNS, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The text breaks off inside the array, so it does not parse. The ledger must then end nothing,
// name the file in the log, and still accept a new entry, which proves that the broken text does
// not block later records.
TEST(TunnelLedgerTest, AnUnreadableLedgerIsReportedAndReplaced) {
  const QString path = corvexa::get_settings_path("tunnels.json");
  ASSERT_TRUE(test::write_file(path, "{\"tunnels\": [ broken"));
  test::LogCapture log;
  TunnelLedger ledger;
  EXPECT_TRUE(ledger.end_leftovers().isEmpty());
  EXPECT_TRUE(log.contains(path)) << log.messages().join('\n').toStdString();
  const auto sleeper = ChildProcess::start("/bin/sleep", {"300"});
  ledger.add(sleeper->pid(), "/bin/sleep", {}, "x");
  EXPECT_EQ(ledger.entries().size(), 1);
  sleeper->terminate();
}

}  // namespace
}  // namespace corvexa::conn
