// The connection manager against simulated devices through real ssh tunnels:
// each role's forwards, the device information, dead tunnels and silent APIs
// noticed by the maintenance, host keys, the connection test and closing.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <functional>

#include "conn/process_identity.h"
#include "conn/secured_connection_manager.h"
#include "conn/tunnel_ledger.h"
#include "core/settings.h"
#include "http/http_request.h"
#include "support/device_testbed.h"

namespace {

using namespace corvexa::conn;
using namespace std::chrono_literals;
using corvexa::test::DeviceTestbed;

// Settings scaled down so that maintenance, API checks and retries all happen within the few
// seconds a test waits.
SecuredConnectionOptions testbed_options() {
  SecuredConnectionOptions options;
  options.port_blocks.clear();
  // Gives twenty blocks of 40 ports, from 22100-22139 up to 22860-22899. The helper program uses
  // 23100-23899, so a console it plays cannot take a port from the manager under test.
  for (int first = 22100; first < 22900; first += 40)
    options.port_blocks.push_back({first, first + 39});
  // At 300 ms, the 1500 ms pause in the break tests spans several maintenance passes and leaves
  // room for an API check, which is due every 1000 ms.
  options.timing.maintenance_period = 300ms;
  options.timing.api_check_period = 1000ms;
  options.timing.tunnel_open = {1500ms, 500ms};
  // Short gaps let a device whose sshd was stopped come back within the 30 s the reconnect test
  // allows.
  options.timing.retry_gaps = {1s, 2s};
  options.timing.api_timeouts = {2000ms, 2000ms};
  return options;
}

// Processes of ours whose program is ssh.
QList<pid_t> ssh_children() {
  // Walks /proc and keeps direct children only. A zombie is left out, so a tunnel that has ended
  // but is not yet reaped counts as gone.
  QList<pid_t> found;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool numeric = false;
    const pid_t pid = entry.toInt(&numeric);
    // Entries such as "self" or "sys" are not processes.
    if (!numeric) continue;
    QFile stat("/proc/" + entry + "/stat");
    // A process can end between the listing and this open; it is then simply skipped.
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself hold spaces or ')', so the text is cut
    // at the last ')'. From "1234 (ssh) S 99 ..." comes the name "ssh", then fields[0] is the
    // state "S" and fields[1] the parent 99.
    const qsizetype close = text.lastIndexOf(')');
    const QByteArray comm = text.mid(text.indexOf('(') + 1, close - text.indexOf('(') - 1);
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (comm == "ssh" && fields.size() > 1 && fields[0] != "Z" && fields[1].toInt() == getpid())
      found << pid;
  }
  return found;
}

// Arguments of a process, split at the NUL bytes that separate them; empty if the process is gone.
QStringList command_line(pid_t pid) {
  QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList parts = QString::fromUtf8(file.readAll()).split(QChar(0));
  // The closing NUL yields an empty last part. Without dropping it, last() would not be the ssh
  // destination that the role test compares.
  if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
  return parts;
}

// Polls while running this thread's event loop, so queued signals and QProcess output still
// arrive. With a condition that stays false it serves as a plain pause, and the result is then
// ignored.
bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < timeout_ms) {
    if (condition()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // processEvents returns at once when nothing is pending, so the sleep keeps the loop from
    // spinning.
    QThread::msleep(50);
  }
  // One last look, so that a condition that came true during the final sleep still counts.
  return condition();
}

class SecuredTestbedTest : public ::testing::Test {
protected:
  // Called first by each test instead of a SetUp, because the number of devices differs. The
  // manager it makes is idle: a test either connects by hand or starts the maintenance with
  // defered_start.
  void bring_up(int count) {
    bed_ = std::make_unique<DeviceTestbed>(count, corvexa::get_settings_dir());
    ASSERT_TRUE(bed_->ok()) << bed_->error().toStdString();
    records_ = bed_->registered_devices();
    ASSERT_EQ(records_.size(), count);
    manager_ = std::make_unique<SecuredConnectionManager>(testbed_options());
  }
  void TearDown() override {
    // The manager goes before the devices, so its tunnels are closed while the other end still
    // exists.
    manager_.reset();
    bed_.reset();
  }

  // Changes the registered record of device `index` (from 1).
  QJsonObject& change(int index, const std::function<void(QJsonObject&)>& edit) {
    QJsonObject& record = records_[index - 1];
    // Both copies must change: tests hand records_ straight to _connect, while connect_async and
    // the helper program get only an id and depend on the saved registry.
    edit(record);
    QJsonArray all;
    for (const QJsonValue& value : corvexa::get_database()) {
      const QJsonObject object = value.toObject();
      // Only the entry with the same id is replaced; the others are written back as they were, in
      // the same order.
      all << (object.value("id") == record.value("id") ? record : object);
    }
    corvexa::save_database(all);
    return record;
  }
  QString id(int index) const { return records_[index - 1].value("id").toString(); }
  // A device the manager holds no record of counts as DISCONNECTED, so polling may begin before
  // the first attempt.
  ConnectionStatus status(int index) {
    const auto connection = manager_->get_connection(id(index));
    return connection ? connection->connection_status : ConnectionStatus::DISCONNECTED;
  }
  // Runs the attempt on the calling thread, so the tunnel is up on return; a failure prints the
  // whole connection record.
  void connect_device(int index) {
    ASSERT_EQ(manager_->_connect(records_[index - 1]), AttemptResult::CONNECTED)
        << manager_->get_connection(id(index))->dump_str().toStdString();
  }

  std::unique_ptr<DeviceTestbed> bed_;
  QList<QJsonObject> records_;
  std::unique_ptr<SecuredConnectionManager> manager_;
};

// A role and the device ports its tunnel must carry. Ports missing from the list still get a local
// port, but nothing may listen there.
struct RoleCase {
  const char* role;
  QList<int> forwarded;  // remote ports
};

// Found by GoogleTest through argument-dependent lookup; failures then show the role instead of
// raw bytes.
void PrintTo(const RoleCase& c, std::ostream* os) { *os << c.role; }

class SecuredRoleTest : public SecuredTestbedTest,
                        public ::testing::WithParamInterface<RoleCase> {};

TEST_P(SecuredRoleTest, ConnectsWithTheRolesForwardsAndReadsTheSerial) {
  bring_up(1);
  const QString role = GetParam().role;
  // Kept as a copy, to be compared later with the parameters the connection says it used. Role and
  // key change together because each role logs in with its own key.
  const QJsonObject record = change(1, [&](QJsonObject& r) {
    r["user_role"] = role;
    r["key"] = bed_->key(role);
  });
  QSignalSpy spy(manager_.get(), &SecuredConnectionManager::connection_status_changed);
  connect_device(1);
  // After CONNECTING, before each of the five allocations, after them, at the end.
  EXPECT_EQ(spy.count(), 8);

  const auto connection = manager_->get_connection(id(1));
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->connection_status, ConnectionStatus::CONNECTED);
  EXPECT_EQ(connection->serial_number(), std::optional<QString>(bed_->device(1).serial));
  EXPECT_EQ(connection->user_role, std::optional<QString>(role));
  EXPECT_EQ(connection->ip, std::optional<QString>(bed_->device(1).ip));
  EXPECT_EQ(connection->connection_params, std::optional<QJsonObject>(record));
  EXPECT_TRUE(connection->err_msg.isEmpty());

  // Maps each device port to its local port. All five are dereferenced for every role, so
  // allocation must not depend on what the role may forward.
  const std::map<int, int> local{{80, *connection->local_guest_api_port},
                                 {3300, *connection->local_oper_api_port},
                                 {3400, *connection->local_admin_api_port},
                                 {8554, *connection->local_rtsp_port},
                                 {1883, *connection->local_mqtt_port}};
  for (const auto& [remote, port] : local) {
    SCOPED_TRACE(remote);
    // For the viewer, 3300 and 3400 are expected to be silent; for the admin all five must listen.
    const bool forwarded = GetParam().forwarded.contains(remote);
    EXPECT_EQ(DynamicTcpPortManager::is_port_in_use(port, 500ms), forwarded);
    // These three speak HTTP, so a 200 proves the tunnel reaches the device. For 8554 and 1883
    // only the listener is checked.
    if (forwarded && (remote == 80 || remote == 3300 || remote == 3400)) {
      EXPECT_EQ(corvexa::http::get(QStringLiteral("http://localhost:%1/api").arg(port)).status,
                200);
    }
  }
  EXPECT_TRUE(connection->ssh_proc && connection->ssh_proc->running());
  const QList<pid_t> children = ssh_children();
  // One ssh process carries all the forwards: three -L options for the viewer, four for the
  // operator, five for the admin.
  ASSERT_EQ(children.size(), 1);
  const QStringList arguments = command_line(children.first());
  EXPECT_EQ(arguments.value(0), LINUX_SSH_PROGRAM);
  EXPECT_EQ(arguments.count("-L"), GetParam().forwarded.size());
  EXPECT_TRUE(arguments.contains("StrictHostKeyChecking=yes"));
  EXPECT_EQ(arguments.last(),
            QStringLiteral("%1@%2").arg(DeviceTestbed::account(role), bed_->device(1).ip));

  // The connected device is reached by its serial; the one tunnel goes on close.
  EXPECT_EQ(manager_->get_connection_by_serial(bed_->device(1).serial)->device_id, id(1));
  manager_->close_all();
  EXPECT_EQ(status(1), ConnectionStatus::DISCONNECTED);
  EXPECT_TRUE(ssh_children().isEmpty());
  // Port 80 is forwarded for each role here, so it was open before close_all and this check means
  // something.
  EXPECT_FALSE(DynamicTcpPortManager::is_port_in_use(local.at(80), 500ms));
}

INSTANTIATE_TEST_SUITE_P(Roles, SecuredRoleTest,
                         ::testing::Values(RoleCase{"viewer", {80, 8554, 1883}},
                                           RoleCase{"operator", {80, 3300, 8554, 1883}},
                                           RoleCase{"admin", {80, 3300, 3400, 8554, 1883}}),
                         [](const auto& info) { return std::string(info.param.role); });

// What the maintenance notices on a connected device, and how it ends: the
// device is disconnected with notifications (auto_reconnect is off here so
// the disconnect is what stays visible).
struct BreakCase {
  const char* name;
  // Gets both the device side and the local ssh pid, so a case can break the connection from
  // either end.
  std::function<void(SecuredTestbedTest&, DeviceTestbed&, pid_t tunnel)> fault;
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class SecuredBreakTest : public SecuredTestbedTest,
                         public ::testing::WithParamInterface<BreakCase> {};

TEST_P(SecuredBreakTest, MaintenanceDisconnects) {
  bring_up(1);
  // Must come before connect_device, which passes on the record as it stands at that moment.
  change(1, [](QJsonObject& r) { r["auto_reconnect"] = false; });
  connect_device(1);
  const QList<pid_t> children = ssh_children();
  ASSERT_EQ(children.size(), 1);
  // Created after connecting, so only changes from here on are counted.
  QSignalSpy spy(manager_.get(), &SecuredConnectionManager::connection_status_changed);
  manager_->defered_start();
  // Healthy passes leave it alone.
  wait_until([] { return false; }, 1500);
  EXPECT_EQ(status(1), ConnectionStatus::CONNECTED);

  GetParam().fault(*this, *bed_, children.first());
  EXPECT_TRUE(wait_until([&] { return status(1) == ConnectionStatus::DISCONNECTED; }, 15000))
      << manager_->get_connection(id(1))->dump_str().toStdString();
  EXPECT_GE(spy.count(), 2);  // DISCONNECTING, DISCONNECTED
  EXPECT_TRUE(ssh_children().isEmpty());
  // Not reconnected without auto_reconnect.
  wait_until([] { return false; }, 1000);
  EXPECT_EQ(status(1), ConnectionStatus::DISCONNECTED);
}

// The first two cases end the local ssh and the third ends its session on the device. The last
// leaves the tunnel running, so only the API check can notice it.
INSTANTIATE_TEST_SUITE_P(
    Faults, SecuredBreakTest,
    ::testing::Values(BreakCase{"tunnel_killed", [](SecuredTestbedTest&, DeviceTestbed&,
                                                    pid_t tunnel) { ::kill(tunnel, SIGKILL); }},
                      BreakCase{"tunnel_ended_cleanly",
                                [](SecuredTestbedTest&, DeviceTestbed&, pid_t tunnel) {
                                  ::kill(tunnel, SIGTERM);
                                }},
                      BreakCase{"session_killed_on_device",
                                [](SecuredTestbedTest&, DeviceTestbed& bed, pid_t) {
                                  ASSERT_TRUE(bed.fault(1, {"tunnel-kill"}));
                                }},
                      BreakCase{"api_answers_500",
                                [](SecuredTestbedTest&, DeviceTestbed& bed, pid_t) {
                                  // The operator's preferred API is the operator API.
                                  ASSERT_TRUE(bed.fault(1, {"api", "oper", "500"}));
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SecuredTestbedTest, SecondAttemptWhileConnectingIsRefused) {
  bring_up(1);
  // The attempt runs on a worker, which is what lets this thread see CONNECTING and try a second
  // one.
  ASSERT_TRUE(manager_->connect_async(id(1)));
  ASSERT_TRUE(wait_until([&] { return status(1) == ConnectionStatus::CONNECTING; }, 5000));
  EXPECT_EQ(manager_->_connect(records_[0]), AttemptResult::IN_PROGRESS);
  EXPECT_TRUE(manager_->connect_async(id(1)));  // accepted, then refused by its worker
  ASSERT_TRUE(wait_until([&] { return status(1) == ConnectionStatus::CONNECTED; }, 15000));
  // Gives the refused worker time to finish; a second tunnel, had it opened one, would show in the
  // count below.
  wait_until([] { return false; }, 500);
  EXPECT_EQ(ssh_children().size(), 1);
  EXPECT_EQ(manager_->_connect(records_[0]), AttemptResult::ALREADY_CONNECTED);
  EXPECT_FALSE(manager_->connect_async("no-such-device"));
}

TEST_F(SecuredTestbedTest, ConnectionTestLeavesNothingBehind) {
  bring_up(1);
  const auto before = manager_->get_connection(id(1), true);
  // Works on a record of its own. Its status tells how the attempt went, so it stays CONNECTED
  // although the tunnel is already closed.
  const auto tested = manager_->test_connect(records_[0]);
  ASSERT_TRUE(tested);
  EXPECT_EQ(tested->connection_status, ConnectionStatus::CONNECTED);
  EXPECT_EQ(tested->serial_number(), std::optional<QString>(bed_->device(1).serial));
  // err_msg is also the step log of a successful attempt: the port allocations come first and
  // their release last.
  EXPECT_TRUE(tested->err_msg.contains("Allocating free guest_api_port"));
  EXPECT_TRUE(tested->err_msg.contains("Allocating free mqtt_port"));
  EXPECT_EQ(tested->err_msg.last(), "Ports are recycled");
  // Recycling clears the local ports in the record, so no one can use a number that may be given
  // out again.
  EXPECT_FALSE(tested->local_guest_api_port);
  EXPECT_TRUE(ssh_children().isEmpty());
  const auto after = manager_->get_connection(id(1));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->dump_str(), before->dump_str());
}

TEST_F(SecuredTestbedTest, HostKeysAreTrustedOnlyThroughTheConnectionTest) {
  bring_up(1);
  const QString known_hosts = corvexa::get_settings_path("known_hosts");
  {
    QFile file(known_hosts);
    // Empties the file, so the device's key becomes unknown. The enclosing block closes it before
    // ssh reads it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  }
  EXPECT_EQ(manager_->_connect(records_[0]), AttemptResult::FAILED);
  const auto refused = manager_->get_connection(id(1));
  EXPECT_EQ(refused->connection_status, ConnectionStatus::ERROR);
  EXPECT_EQ(openssh_host_key_problem(refused->err_msg.join('\n')), HostKeyProblem::UNKNOWN)
      << refused->dump_str().toStdString();
  // A refused attempt must not have stored the key on the way.
  EXPECT_EQ(QFile(known_hosts).size(), 0);

  const auto plain_test = manager_->test_connect(records_[0]);
  EXPECT_EQ(plain_test->connection_status, ConnectionStatus::ERROR);
  // The second argument lets the test accept an unknown key and store it; the ordinary connection
  // below relies on that stored key.
  const auto trusting_test = manager_->test_connect(records_[0], true);
  EXPECT_EQ(trusting_test->connection_status, ConnectionStatus::CONNECTED)
      << trusting_test->dump_str().toStdString();
  EXPECT_GT(QFile(known_hosts).size(), 0);

  connect_device(1);
  // Without this the next _connect would answer ALREADY_CONNECTED and not look at the changed key.
  manager_->_diconnect(records_[0], true);
  EXPECT_EQ(status(1), ConnectionStatus::DISCONNECTED);

  ASSERT_TRUE(bed_->fault(1, {"hostkey-change"}));
  EXPECT_EQ(manager_->_connect(records_[0]), AttemptResult::FAILED);
  const auto changed = manager_->get_connection(id(1));
  EXPECT_EQ(openssh_host_key_problem(changed->err_msg.join('\n')), HostKeyProblem::CHANGED)
      << changed->dump_str().toStdString();
  // Not even the connection test takes a changed key.
  const auto changed_test = manager_->test_connect(records_[0], true);
  EXPECT_EQ(changed_test->connection_status, ConnectionStatus::ERROR);
  EXPECT_EQ(openssh_host_key_problem(changed_test->err_msg.join('\n')), HostKeyProblem::CHANGED);
  EXPECT_TRUE(ssh_children().isEmpty());
}

TEST_F(SecuredTestbedTest, MaintenanceConnectsTheFleetAndCloseAllEndsIt) {
  bring_up(2);
  // No test code asks for a connection here; the maintenance finds both devices by itself.
  manager_->defered_start();
  ASSERT_TRUE(wait_until(
      [&] {
        return status(1) == ConnectionStatus::CONNECTED && status(2) == ConnectionStatus::CONNECTED;
      },
      30000));
  EXPECT_EQ(ssh_children().size(), 2);
  QElapsedTimer timer;
  timer.start();
  manager_->close_all();
  EXPECT_LT(timer.elapsed(), 10000);
  EXPECT_EQ(status(1), ConnectionStatus::DISCONNECTED);
  EXPECT_EQ(status(2), ConnectionStatus::DISCONNECTED);
  EXPECT_TRUE(ssh_children().isEmpty());
  // 1000 ms is more than three maintenance periods, enough for a surviving pass to reconnect.
  wait_until([] { return false; }, 1000);  // no pass runs any more
  EXPECT_EQ(status(1), ConnectionStatus::DISCONNECTED);
}

TEST_F(SecuredTestbedTest, StoppedSshdComesBackWithAutoReconnect) {
  bring_up(1);
  manager_->defered_start();
  ASSERT_TRUE(wait_until([&] { return status(1) == ConnectionStatus::CONNECTED; }, 15000));

  // sshd is stopped before the tunnel is cut; the other way round, a reconnect could succeed in
  // between.
  ASSERT_TRUE(bed_->fault(1, {"sshd-stop"}));
  ASSERT_TRUE(bed_->fault(1, {"tunnel-kill"}));
  ASSERT_TRUE(wait_until(
      [&] {
        const auto c = manager_->get_connection(id(1));
        // Waits for a counted retry as well, so the failure is known to have entered the retry
        // schedule.
        return c->connection_status == ConnectionStatus::ERROR && c->err_retry_count > 0;
      },
      20000))
      << manager_->get_connection(id(1))->dump_str().toStdString();
  EXPECT_TRUE(manager_->get_connection(id(1))->err_msg.join('\n').contains("Connection refused"))
      << manager_->get_connection(id(1))->dump_str().toStdString();

  ASSERT_TRUE(bed_->fault(1, {"sshd-start"}));
  EXPECT_TRUE(wait_until([&] { return status(1) == ConnectionStatus::CONNECTED; }, 30000))
      << manager_->get_connection(id(1))->dump_str().toStdString();
  // A successful attempt has to wipe the retry state, or the next failure would start from an old
  // count.
  EXPECT_EQ(manager_->get_connection(id(1))->err_retry_count, 0);
  EXPECT_FALSE(manager_->get_connection(id(1))->last_error);
  EXPECT_FALSE(manager_->get_connection(id(1))->next_attempt_at);
}

// The meaningful line of what ssh said reaches the record for the device tree.
TEST_F(SecuredTestbedTest, AFailedAttemptNamesTheReason) {
  bring_up(1);
  change(1, [&](QJsonObject& r) { r["key"] = bed_->key("viewer"); });  // not the operator's key
  EXPECT_EQ(manager_->_connect(records_[0]), AttemptResult::FAILED);
  EXPECT_EQ(manager_->get_connection(id(1))->last_error,
            std::optional<QString>(
                QStringLiteral("aiusr@%1: Permission denied (publickey).").arg(bed_->device(1).ip)))
      << manager_->get_connection(id(1))->dump_str().toStdString();

  // Puts the right key back, so the next failure can come only from the host key.
  change(1, [&](QJsonObject& r) { r["key"] = bed_->key("operator"); });
  ASSERT_TRUE(bed_->fault(1, {"hostkey-change"}));
  EXPECT_EQ(manager_->_connect(records_[0]), AttemptResult::FAILED);
  const std::optional<QString> changed = manager_->get_connection(id(1))->last_error;
  ASSERT_TRUE(changed);
  EXPECT_TRUE(changed->startsWith("Host key for ")) << changed->toStdString();
  EXPECT_TRUE(changed->contains("has changed")) << changed->toStdString();
}

// A console killed with SIGKILL (here a small program holding a tunnel the
// way the console does) must not leave its tunnel running: the device's
// API would stay reachable on the local port.
TEST_F(SecuredTestbedTest, TunnelsEndWhenTheConsoleIsKilled) {
  bring_up(1);
  change(1, [&](QJsonObject& r) {
    r["user_role"] = "admin";
    r["key"] = bed_->key("admin");
  });
  QProcess console;
  // The helper's errors go to the test output, while its stdout stays readable here for the one
  // line it reports.
  console.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Only the id is passed, so the admin role and key must already be saved in the registry.
  console.start(CORVEXA_TUNNEL_HELPER, {"hold", id(1)});
  ASSERT_TRUE(console.waitForStarted(5000));
  ASSERT_TRUE(wait_until([&] { return console.canReadLine(); }, 30000));
  // A line "TUNNEL 4711 23100" gives ssh pid 4711 and guest port 23100. A "FAILED ..." line stops
  // the test at the next check and is printed.
  const QStringList said = QString::fromLocal8Bit(console.readLine()).trimmed().split(' ');
  ASSERT_EQ(said.value(0), "TUNNEL") << said.join(' ').toStdString();
  const qint64 tunnel = said.value(1).toLongLong();
  const int guest_port = said.value(2).toInt();
  // Taken while ssh is alive: pid and start time together identify it, so a later process with the
  // same pid is not mistaken for it.
  const std::optional<ProcessStat> stat = process_stat(tunnel);
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->parent, console.processId());
  EXPECT_EQ(process_command_line(tunnel).value(0), LINUX_SSH_PROGRAM);
  // Shows the tunnel working before the kill; otherwise the closed port afterwards would prove
  // nothing.
  EXPECT_EQ(corvexa::http::get(QStringLiteral("http://localhost:%1/api").arg(guest_port)).status,
            200);

  ::kill(static_cast<pid_t>(console.processId()), SIGKILL);
  ASSERT_TRUE(console.waitForFinished(5000));
  EXPECT_TRUE(wait_until([&] { return !is_same_process_running(tunnel, stat->start_ticks); }, 5000))
      << "ssh pid " << tunnel << " outlived its console";
  EXPECT_TRUE(
      wait_until([&] { return !DynamicTcpPortManager::is_port_in_use(guest_port, 200ms); }, 5000));

  // The killed console could not take its tunnel off the ledger; the next
  // one finds it gone and forgets it.
  ASSERT_EQ(TunnelLedger().entries().size(), 1);
  EXPECT_EQ(TunnelLedger().entries().at(0).pid, tunnel);
  // The ledger is checked right after this call without waiting, so the clean-up has to be done
  // before it returns.
  manager_->defered_start();
  EXPECT_TRUE(TunnelLedger().entries().isEmpty());
  // Ends the maintenance that was started just for the ledger.
  manager_->close_all();
}

}  // namespace
