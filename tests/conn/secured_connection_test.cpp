// The connection manager's own logic without devices: tunnel shapes and the
// client's command line, the connection record, reading the client's output,
// the maintenance decisions, and attempts against stand-in ssh programs that
// record what they were given.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <tuple>

#include "conn/process_identity.h"
#include "conn/secured_connection_manager.h"
#include "conn/tunnel_ledger.h"
#include "core/settings.h"

namespace {

using namespace corvexa::conn;
using namespace std::chrono_literals;

// Blocks of their own, so these tests never meet the port-block tests' ports
// and may run in parallel with each other (each process claims its own block).
std::vector<TcpPortBlock> test_blocks() {
  // The loop yields twenty blocks of forty ports that do not overlap: the first is 21100 to 21139
  // and the last 21860 to 21899. A changed step must go with the +39, or neighbouring blocks would
  // share ports.
  std::vector<TcpPortBlock> blocks;
  for (int first = 21100; first < 21900; first += 40) blocks.push_back({first, first + 39});
  return blocks;
}

// Connection options with every delay cut to milliseconds, so that maintenance passes, health
// checks and closing run within a test's patience. Tests that need one phase to be longer or
// shorter overwrite that field on the returned value before building the manager, because the
// manager is given the finished options in its constructor.
SecuredConnectionOptions fast_options(const QString& ssh_program = LINUX_SSH_PROGRAM) {
  SecuredConnectionOptions options;
  options.ssh_program = ssh_program;
  options.port_blocks = test_blocks();
  options.timing.maintenance_period = 40ms;
  options.timing.api_check_period = 200ms;
  options.timing.tunnel_open = {30ms, 20ms};
  options.timing.api_timeouts = {500ms, 500ms};
  options.timing.close_wait_step = 20ms;
  return options;
}

QJsonObject device(const QString& id, const QString& ip = "10.9.9.9",
                   const QString& role = "operator") {
  return QJsonObject{{"type", "device"}, {"id", id},          {"name", "dev " + id},
                     {"ip", ip},         {"user_role", role}, {"key", "/keys/operator.id"},
                     {"pageant", false}, {"trace", false}};
}

// ------------------------------------------------------------------ tunnel shape

struct RoleCase {
  const char* role;
  // The login name on the device that belongs to the role, which becomes the part before the @ in
  // the client's destination.
  const char* account;
  QList<int> remote_ports;  // in forward order
  int check_port;           // local port the health check uses
};

// GoogleTest finds this overload by argument-dependent lookup and prints the role in failure
// messages. Without it a parameter would be shown as raw bytes.
void PrintTo(const RoleCase& c, std::ostream* os) { *os << c.role; }

class RoleShapeTest : public ::testing::TestWithParam<RoleCase> {};

// Checks the three things that must agree for a role: what is forwarded, which account logs in and
// which local port is probed. If the probed port were not among the forwarded ones, the health
// check of a working tunnel would fail.
TEST_P(RoleShapeTest, ForwardsAccountAndHealthCheckPortFollowTheRole) {
  const RoleCase& c = GetParam();
  const TunnelPorts ports{12001, 12002, 12003, 12004, 12005};
  // Pairs the remote ports with the members of TunnelPorts in their declared order. Forward order
  // differs from it: for admin the local ports come out as 12001, 12004, 12005, 12002, 12003, so a
  // mix-up between the two orders shows in the comparison.
  const std::map<int, int> local_of{
      {80, 12001}, {3300, 12002}, {3400, 12003}, {8554, 12004}, {1883, 12005}};
  QStringList expected;
  for (const int remote : c.remote_ports)
    expected << QStringLiteral("localhost:%1:localhost:%2").arg(local_of.at(remote)).arg(remote);
  EXPECT_EQ(tunnel_forwards(c.role, ports), expected);
  EXPECT_EQ(remote_user_for_role(c.role), std::optional<QString>(c.account));
  // The port expected is that of the highest API the role can reach: 12001 for viewer, 12002 for
  // operator and 12003 for admin.
  EXPECT_EQ(SecuredConnectionManager::get_preffered_api_check_port(12001, 12002, 12003, c.role),
            c.check_port);
}

// Each role keeps the forwards of the one before it and appends one more: operator adds 3300 to
// the viewer's three, and admin adds 3400 to those. The lambda turns the role into the test's name
// suffix, so role names here must stay unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(
    Roles, RoleShapeTest,
    ::testing::Values(RoleCase{"viewer", "aigst", {80, 8554, 1883}, 12001},
                      RoleCase{"operator", "aiusr", {80, 8554, 1883, 3300}, 12002},
                      RoleCase{"admin", "aiops", {80, 8554, 1883, 3300, 3400}, 12003}),
    [](const auto& info) { return std::string(info.param.role); });

TEST(SshTunnelTest, UnknownRoleHasNoAccountAndChecksTheGuestApi) {
  EXPECT_FALSE(remote_user_for_role("superuser"));
  // Role names are matched with case, so "Admin" has no account although "admin" has one.
  EXPECT_FALSE(remote_user_for_role("Admin"));
  // The fallback is the first argument, the guest port, since every known role forwards remote
  // port 80.
  EXPECT_EQ(SecuredConnectionManager::get_preffered_api_check_port(1, 2, 3, "superuser"), 1);
}

TEST(SshTunnelTest, ArgumentsComeInTheirFixedOrder) {
  SshTunnelParams params;
  params.user_role = "admin";
  params.account = "aiops";
  params.host = "10.213.1.4";
  params.ssh_port = 2200;
  params.key_file = "/k/admin.id";
  params.known_hosts_file = "/s/known_hosts";
  params.ports = {101, 102, 103, 104, 105};
  // The part before the host key option: forwards first, then the key. The five local ports are
  // all different, so a forward that took the wrong member of TunnelPorts would change the list.
  const QStringList common{"-NT",
                           "-L",
                           "localhost:101:localhost:80",
                           "-L",
                           "localhost:104:localhost:8554",
                           "-L",
                           "localhost:105:localhost:1883",
                           "-L",
                           "localhost:102:localhost:3300",
                           "-L",
                           "localhost:103:localhost:3400",
                           "-i",
                           "/k/admin.id"};
  // ExitOnForwardFailure makes the client exit when it cannot bind a local port, so a busy port
  // ends as a failed attempt instead of a running client with a missing forward.
  const QStringList tail{"-o",
                         "UserKnownHostsFile=/s/known_hosts",
                         "-o",
                         "ConnectTimeout=2",
                         "-o",
                         "ExitOnForwardFailure=yes",
                         "-o",
                         "TCPKeepAlive=yes",
                         "-p",
                         "2200",
                         "aiops@10.213.1.4"};
  // By default a host that is not in the known hosts file is refused. Just this one value changes
  // when new keys are accepted; its place between the key and the tail does not.
  const QStringList strict{"-o", "StrictHostKeyChecking=yes"};
  EXPECT_EQ(linux_tunnel_arguments(params), common + strict + tail);

  // Both switches are turned on together: one replaces a value in the middle, the other appends -v
  // after the destination, so their effects cannot be confused.
  params.accept_new_host_key = true;
  params.trace = true;
  const QStringList accept_new{"-o", "StrictHostKeyChecking=accept-new"};
  const QStringList verbose{"-v"};
  EXPECT_EQ(linux_tunnel_arguments(params), common + accept_new + tail + verbose);

  // Without a key file (the key agent's setting) there is no -i at all.
  params.key_file.reset();
  EXPECT_FALSE(linux_tunnel_arguments(params).contains("-i"));
  // accept_new_host_key is still true here, so even the lenient setting must not turn host key
  // checking off altogether. With accept-new, OpenSSH still refuses a host whose stored key has
  // changed.
  EXPECT_FALSE(linux_tunnel_arguments(params).join(' ').contains("StrictHostKeyChecking=no"));

  params.user_role = "viewer";
  params.account = "aigst";
  // The parameters carry over from above: no key file, trace on, new host keys accepted. The plink
  // form has the same forwards but takes the port with a capital -P and gets neither the known
  // hosts file nor a StrictHostKeyChecking option, which are OpenSSH settings.
  EXPECT_EQ(plink_tunnel_arguments(params),
            (QStringList{"-ssh", "-N", "-T", "-v", "-L", "localhost:101:localhost:80", "-L",
                         "localhost:104:localhost:8554", "-L", "localhost:105:localhost:1883",
                         "-agent", "-P", "2200", "aigst@10.213.1.4"}));
}

// ------------------------------------------------------------------ client output

struct OutputCase {
  const char* name;
  const char* output;
  // What each of the two readers must make of the same output. At most one of them is other than
  // NONE in the cases below.
  HostKeyProblem openssh;
  HostKeyProblem plink;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class HostKeyOutputTest : public ::testing::TestWithParam<OutputCase> {};

// Every output goes through both readers, so this also proves that neither reacts to the other
// client's wording.
TEST_P(HostKeyOutputTest, IsRecognised) {
  EXPECT_EQ(openssh_host_key_problem(GetParam().output), GetParam().openssh);
  EXPECT_EQ(plink_host_key_problem(GetParam().output), GetParam().plink);
}

// The unknown and changed cases for OpenSSH both end in "Host key verification failed." and both
// mention strict checking, so neither phrase can tell them apart. The refused connection and the
// busy local port are failures too, but must give NONE, or the user would be asked about a host
// key that is not at issue.
INSTANTIATE_TEST_SUITE_P(
    Outputs, HostKeyOutputTest,
    ::testing::Values(
        OutputCase{"openssh_unknown",
                   "No ED25519 host key is known for 10.213.1.1 and you have requested strict "
                   "checking.\r\nHost key verification failed.\r\n",
                   HostKeyProblem::UNKNOWN, HostKeyProblem::NONE},
        OutputCase{"openssh_changed",
                   "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\r\n"
                   "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\r\n"
                   "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\r\n"
                   "Host key for [10.213.1.1]:2200 has changed and you have requested strict "
                   "checking.\r\nHost key verification failed.\r\n",
                   HostKeyProblem::CHANGED, HostKeyProblem::NONE},
        OutputCase{"openssh_refused",
                   "ssh: connect to host 10.213.1.1 port 22: Connection refused\r\n",
                   HostKeyProblem::NONE, HostKeyProblem::NONE},
        OutputCase{"openssh_bind",
                   "bind [127.0.0.1]:12174: Address already in use\r\n"
                   "Could not request local forwarding.\r\n",
                   HostKeyProblem::NONE, HostKeyProblem::NONE},
        OutputCase{"plink_unknown",
                   "The server's host key is not cached in the registry.\r\n"
                   "Store key in cache? (y/n, Return cancels connection) ",
                   HostKeyProblem::NONE, HostKeyProblem::UNKNOWN},
        OutputCase{"plink_changed",
                   "WARNING - POTENTIAL SECURITY BREACH!\r\nUPDATE CACHED KEY? (y/n) ",
                   HostKeyProblem::NONE, HostKeyProblem::CHANGED}),
    [](const auto& info) { return std::string(info.param.name); });

// What the device tree shows of a failure: the client's reason, not its dump.
struct FailureLineCase {
  const char* name;
  // The text a failed attempt left behind, which may have several lines with either kind of line
  // ending.
  const char* message;
  // The single line expected from it; empty when there is nothing to show.
  const char* line;
};

void PrintTo(const FailureLineCase& c, std::ostream* os) { *os << c.name; }

class FailureLineTest : public ::testing::TestWithParam<FailureLineCase> {};

// Checks the choice of one line out of many. The result carries no line ending, whatever the input
// used, since it is compared whole.
TEST_P(FailureLineTest, IsTheReasonAmongTheClientsOutput) {
  EXPECT_EQ(meaningful_failure_line(GetParam().message), QString(GetParam().line));
}

// Neither "first line" nor "last line" would pass all of these. The changed key's reason is next
// to last, the busy port's reason is the first of three, and debug1 lines are passed over even
// when they contain "Connection refused". The health check is the one case that joins two lines:
// "Check api connection failed" and "500" become "Check api connection failed: 500".
INSTANTIATE_TEST_SUITE_P(
    Outputs, FailureLineTest,
    ::testing::Values(
        FailureLineCase{
            "changed_host_key_banner",
            "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\r\n"
            "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\r\n"
            "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\r\n"
            "IT IS POSSIBLE THAT SOMEONE IS DOING SOMETHING NASTY!\r\n"
            "Someone could be eavesdropping on you right now (man-in-the-middle attack)!\r\n"
            "It is also possible that a host key has just been changed.\r\n"
            "The fingerprint for the ED25519 key sent by the remote host is\r\n"
            "SHA256:3fTiJ6i1hx7mIj8aJ2MunpJ4k2Nj6fvnrSHeUXXrfxg.\r\n"
            "Please contact your system administrator.\r\n"
            "Add correct host key in /home/u/.corvexa-gui/known_hosts to get rid of this "
            "message.\r\n"
            "Offending ED25519 key in /home/u/.corvexa-gui/known_hosts:3\r\n"
            "Host key for [10.213.1.2]:2200 has changed and you have requested strict checking.\r\n"
            "Host key verification failed.\r\n",
            "Host key for [10.213.1.2]:2200 has changed and you have requested strict checking."},
        FailureLineCase{"unknown_host_key",
                        "No ED25519 host key is known for 10.213.1.2 and you have requested "
                        "strict checking.\nHost key verification failed.\n",
                        "No ED25519 host key is known for 10.213.1.2 and you have requested "
                        "strict checking."},
        FailureLineCase{"refused_key_with_trace",
                        "OpenSSH_9.2p1 Debian-2, OpenSSL 3.0.11 19 Sep 2023\n"
                        "debug1: Reading configuration data /etc/ssh/ssh_config\n"
                        "debug1: Authentications that can continue: publickey\n"
                        "debug1: No more authentication methods to try.\n"
                        "aiops@10.213.1.2: Permission denied (publickey).\n",
                        "aiops@10.213.1.2: Permission denied (publickey)."},
        FailureLineCase{"refused_after_a_warning",
                        "Warning: Permanently added '[10.213.1.2]:22' (ED25519) to the list of "
                        "known hosts.\r\naiusr@10.213.1.2: Permission denied (publickey).\r\n",
                        "aiusr@10.213.1.2: Permission denied (publickey)."},
        FailureLineCase{"connection_refused_with_trace",
                        "debug1: connect to address 10.213.1.2 port 22: Connection refused\n"
                        "ssh: connect to host 10.213.1.2 port 22: Connection refused\n",
                        "ssh: connect to host 10.213.1.2 port 22: Connection refused"},
        FailureLineCase{"busy_local_port",
                        "bind [127.0.0.1]:12174: Address already in use\n"
                        "channel_setup_fwd_listener_tcpip: cannot listen to port: 12174\n"
                        "Could not request local forwarding.\n",
                        "bind [127.0.0.1]:12174: Address already in use"},
        FailureLineCase{"health_check", "Opened ssh tunnel\nCheck api connection failed\n500",
                        "Check api connection failed: 500"},
        FailureLineCase{"no_port_block",
                        "There is no free TCP_BLOCK, too many application instances are running ?",
                        "There is no free TCP_BLOCK, too many application instances are running ?"},
        FailureLineCase{"silent_client", "Failed to open ssh tunnel 255\n",
                        "Failed to open ssh tunnel 255"},
        FailureLineCase{"nothing", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ the record

TEST(SecuredConnectionTest, ResetClearsTheAttemptButKeepsHistory) {
  SecuredConnection connection;
  // Every field is given a value that differs from its default, so a field the reset forgets, or
  // clears by mistake, is noticed below.
  connection.set_ports({1, 2, 3, 4, 5});
  connection.err_retry_count = 2;
  connection.err_msg = {"a", "b"};
  connection.connection_params = QJsonObject{{"id", "x"}};
  connection.user_role = "admin";
  connection.ip = "10.0.0.1";
  connection.device_info = QJsonObject{{"serial-number", "SN1"}};
  connection.connection_name = "dev";
  const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000);
  connection.last_connection_attempt = when;
  connection.last_api_check = when;

  connection.reset_values(ConnectionStatus::ERROR);

  EXPECT_EQ(connection.connection_status, ConnectionStatus::ERROR);
  // The reset writes -1 into the ports instead of emptying them. That differs from a fresh record,
  // whose ports have no value and are dumped as None, so code that reads a port must cope with
  // both.
  for (const auto& port :
       {connection.local_guest_api_port, connection.local_oper_api_port,
        connection.local_admin_api_port, connection.local_rtsp_port, connection.local_mqtt_port})
    EXPECT_EQ(port, std::optional<int>(-1));
  EXPECT_FALSE(connection.connection_params);
  EXPECT_FALSE(connection.user_role);
  EXPECT_FALSE(connection.ip);
  EXPECT_FALSE(connection.device_info);
  EXPECT_FALSE(connection.connection_name);
  EXPECT_TRUE(connection.err_msg.isEmpty());
  // Follows from the cleared role, which was admin before the reset.
  EXPECT_FALSE(connection.is_admin());
  EXPECT_FALSE(connection.serial_number());
  // The count has to outlive a reset because plan_maintenance chooses the retry gap from it. If it
  // went back to zero, a device that keeps failing would be due at once every time.
  EXPECT_EQ(connection.err_retry_count, 2);
  EXPECT_EQ(connection.last_connection_attempt, when);
  EXPECT_EQ(connection.last_api_check, when);
}

TEST(SecuredConnectionTest, DumpListsEveryFieldInOrder) {
  SecuredConnection fresh;
  // A fresh record has no msg lines at all, while missing values are written as None and missing
  // device information as NOT DETECTED.
  EXPECT_EQ(fresh.dump_str(),
            "name: None\nconnection_status: DISCONNECTED\nip: None\n\n"
            "device_info: NOT DETECTED\n\nerr_retry_count: 0\n"
            "last connection attempt: None\nuser_role: None\n\n"
            "local_guest_api_port: None\nlocal_oper_api_port: None\n"
            "local_admin_api_port: None\nlocal_rtsp_port: None\nlocal_mqtt_port: None\n");

  SecuredConnection connection;
  connection.connection_name = "gate";
  connection.connection_status = ConnectionStatus::CONNECTED;
  connection.ip = "10.213.1.2";
  connection.err_msg = {"first", "second"};
  connection.device_info = QJsonObject{{"serial-number", "SN-7"}};
  connection.err_retry_count = 1;
  // The time is given at two hours east of UTC, so 13:02:03 here is 11:02:03 UTC. A dump that
  // printed the stored clock time without converting it would differ on machines in other zones.
  connection.last_connection_attempt =
      QDateTime(QDate(2024, 5, 1), QTime(13, 2, 3), QTimeZone(7200));
  connection.user_role = "viewer";
  // A port of -1 is printed as -1, which keeps it apart from a port that was never set.
  connection.set_ports({12174, -1, -1, 12177, 12178});
  // The expected text is built in the zone of the machine that runs the test. Qt's ISO format
  // leaves the offset out for a local time, hence the step through toOffsetFromUtc, which makes it
  // appear. On a machine at UTC it is written as Z, which is why the pattern below allows both
  // forms.
  const QDateTime local = connection.last_connection_attempt->toLocalTime();
  const QString when = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
  EXPECT_EQ(connection.dump_str(),
            "name: gate\nconnection_status: CONNECTED\nip: 10.213.1.2\nmsg: first\nmsg: second\n\n"
            "device_info: {\"serial-number\":\"SN-7\"}\n\nerr_retry_count: 1\n"
            "last connection attempt: " +
                when +
                "\nuser_role: viewer\n\n"
                "local_guest_api_port: 12174\nlocal_oper_api_port: -1\n"
                "local_admin_api_port: -1\nlocal_rtsp_port: 12177\nlocal_mqtt_port: 12178\n");
  // The offset is written out, so the time reads the same in any zone.
  EXPECT_TRUE(when.contains(QRegularExpression("([+-]\\d\\d:\\d\\d|Z)$"))) << when.toStdString();
  EXPECT_TRUE(connection.dump_str().endsWith('\n'));
}

// A connected record with just the fields that the choice by serial number and the maintenance
// plan look at. Callers change the status or add ports and a process where they need them.
SecuredConnection connected(const QString& id, const QString& role, const QString& serial) {
  SecuredConnection c;
  c.device_id = id;
  c.connection_status = ConnectionStatus::CONNECTED;
  c.user_role = role;
  c.device_info = QJsonObject{{"serial-number", serial}};
  return c;
}

TEST(SecuredConnectionTest, BySerialPrefersAdminThenOperator) {
  // An administrator's record that would win by role but is not connected. It stands before the
  // connected one in the list, so a search that ignored the status would return "d".
  SecuredConnection disconnected_admin = connected("d", "admin", "SN1");
  disconnected_admin.connection_status = ConnectionStatus::DISCONNECTED;
  const std::vector<SecuredConnection> all{
      connected("a", "viewer", "SN1"), connected("b", "operator", "SN1"), disconnected_admin,
      connected("c", "admin", "SN1"), connected("e", "admin", "SN2")};
  // The serial number is trimmed before it is compared, so " SN1\n" finds SN1. "c" wins although a
  // viewer and an operator come earlier, so the role outweighs the position.
  EXPECT_EQ(choose_connection_by_serial(all, " SN1\n")->device_id, "c");
  // With "c" gone the operator is next, then the viewer, and in the end nothing: the disconnected
  // administrator is not used even when it is the sole match.
  EXPECT_EQ(choose_connection_by_serial({all[0], all[1], all[2]}, "SN1")->device_id, "b");
  EXPECT_EQ(choose_connection_by_serial({all[0], all[2]}, "SN1")->device_id, "a");
  EXPECT_FALSE(choose_connection_by_serial({all[2]}, "SN1"));
  // A serial number that no record has gives an empty result, not the best record of another
  // device.
  EXPECT_FALSE(choose_connection_by_serial(all, "SN3"));
}

// ------------------------------------------------------------------ maintenance plan

struct PlanDevice {
  const char* id;
  ConnectionStatus status;
  int retries;
  // Defaults to true, so most cases below list three values and just the one about skipping gives
  // the fourth.
  bool auto_reconnect = true;
};

struct PlanCase {
  const char* name;
  std::vector<PlanDevice> devices;
  // The id expected to be picked, or nothing when the pass must not start an attempt.
  std::optional<QString> candidate;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class MaintenancePlanTest : public ::testing::TestWithParam<PlanCase> {};

// Builds the registry list and the connection records side by side, because the plan needs both:
// the list gives the order and auto_reconnect, the records give status and failures.
TEST_P(MaintenancePlanTest, PicksOneCandidate) {
  const PlanCase& c = GetParam();
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000);
  QList<QJsonObject> devices;
  std::map<QString, SecuredConnection> connections;
  for (const PlanDevice& d : c.devices) {
    QJsonObject record = device(d.id);
    record["auto_reconnect"] = d.auto_reconnect;
    devices << record;
    // The subscript creates the record in the map, and the reference lets the lines below fill it
    // in place. The map sorts by id, so the order of the devices comes from the list alone.
    SecuredConnection& connection = connections[d.id];
    connection.device_id = d.id;
    connection.connection_status = d.status;
    connection.err_retry_count = d.retries;
  }
  // No record has a failure time here. With fewer than three failures a device is due regardless;
  // with three or more it is not picked, as the case with 3 and 5 failures shows.
  const MaintenancePlan plan = plan_maintenance(devices, connections, now, {});
  EXPECT_EQ(plan.candidate, c.candidate);
  // Planning is not a pure query: it stamps last_connection_attempt on the device it picks, and on
  // no other. When the expected candidate is empty the comparison is false for every id, so no
  // record may be stamped.
  for (const auto& [id, connection] : connections)
    EXPECT_EQ(connection.last_connection_attempt.has_value(), c.candidate == id) << qPrintable(id);
}

using S = ConnectionStatus;
// Failures decide before position, and position decides ties. ERROR and DISCONNECTED count alike,
// so "c" with one failure beats "a" and "b" with two. A device that is CONNECTING holds back the
// whole pass, even "a", which has no failures and would be picked otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaintenancePlanTest,
    ::testing::Values(
        PlanCase{"fewest_failures_first", {{"a", S::ERROR, 1}, {"b", S::DISCONNECTED, 0}}, "b"},
        PlanCase{"registry_order_on_ties", {{"a", S::ERROR, 1}, {"b", S::ERROR, 1}}, "a"},
        PlanCase{"error_and_disconnected_alike",
                 {{"a", S::ERROR, 2}, {"b", S::DISCONNECTED, 2}, {"c", S::ERROR, 1}},
                 "c"},
        PlanCase{"no_auto_reconnect_skipped",
                 {{"a", S::DISCONNECTED, 0, false}, {"b", S::ERROR, 2}},
                 "b"},
        PlanCase{"three_failures_stop", {{"a", S::ERROR, 3}, {"b", S::ERROR, 5}}, std::nullopt},
        PlanCase{"connected_not_picked", {{"a", S::CONNECTED, 0}, {"b", S::ERROR, 2}}, "b"},
        PlanCase{"attempt_in_progress_blocks_everything",
                 {{"a", S::DISCONNECTED, 0}, {"b", S::CONNECTING, 0}},
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// After the third failure in a row a device is tried again at growing gaps
// after its last failure (15 s, 30 s, 60 s, then every 120 s), and the
// record says when.
struct ScheduleCase {
  const char* name;
  ConnectionStatus status;
  // Failures in a row so far, which select the gap: none up to 2, the first gap at 3, the next at
  // 4 and so on until the last one repeats.
  int retries;
  std::optional<int> failed_s_ago;  // none: no failure recorded
  bool auto_reconnect;
  // Whether the plan must choose this device at the fixed time of the test.
  bool picked;
  std::optional<int> due_s_after_failure;  // none: no automatic attempt at all
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class RetryScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

// A single device is planned at a fixed time, so the result depends on its own state alone. Both
// the choice and the time written into the record are checked, since the two must tell the same
// story.
TEST_P(RetryScheduleTest, PicksTheDeviceWhenItsNextAttemptIsDue) {
  const ScheduleCase& c = GetParam();
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000);
  QJsonObject record = device("a");
  record["auto_reconnect"] = c.auto_reconnect;
  std::map<QString, SecuredConnection> connections;
  SecuredConnection& connection = connections["a"];
  connection.connection_status = c.status;
  connection.err_retry_count = c.retries;
  if (c.failed_s_ago) connection.last_failure_at = now.addSecs(-*c.failed_s_ago);
  // A device that never failed is due right now, so its expected time is counted from now with a
  // gap of 0.
  const QDateTime failed = connection.last_failure_at.value_or(now);

  const MaintenancePlan plan = plan_maintenance({record}, connections, now, {});
  EXPECT_EQ(plan.candidate.has_value(), c.picked);
  // No time at all is expected where no automatic attempt will come: auto_reconnect is off, or the
  // device is connecting or disconnecting. This keeps a time from being announced that would not
  // be kept.
  const std::optional<QDateTime> due =
      c.due_s_after_failure ? std::optional(failed.addSecs(*c.due_s_after_failure)) : std::nullopt;
  // The plan writes the due time whether or not the device is picked, so a waiting device can
  // already show when its turn comes.
  EXPECT_EQ(connections["a"].next_attempt_at, due);
  EXPECT_EQ(connections["a"].err_retry_count, c.retries) << "failures are never forgotten";
}

// The limits are inclusive. After the third failure the gap is 15 s: failed 14 s ago means one
// more second to wait, failed 15 s ago means due. The same pairs surround 30, 60 and 120 s, and 40
// failures still use 120 s, so the gap stops growing and attempts go on.
INSTANTIATE_TEST_SUITE_P(
    Gaps, RetryScheduleTest,
    ::testing::Values(ScheduleCase{"never_failed", S::DISCONNECTED, 0, std::nullopt, true, true, 0},
                      ScheduleCase{"first_failure_at_once", S::ERROR, 1, 0, true, true, 0},
                      ScheduleCase{"second_failure_at_once", S::ERROR, 2, 0, true, true, 0},
                      ScheduleCase{"third_failure_waits", S::ERROR, 3, 14, true, false, 15},
                      ScheduleCase{"third_failure_after_15s", S::ERROR, 3, 15, true, true, 15},
                      ScheduleCase{"fourth_failure_waits", S::ERROR, 4, 29, true, false, 30},
                      ScheduleCase{"fourth_failure_after_30s", S::DISCONNECTED, 4, 30, true, true,
                                   30},
                      ScheduleCase{"fifth_failure_waits", S::ERROR, 5, 59, true, false, 60},
                      ScheduleCase{"fifth_failure_after_60s", S::ERROR, 5, 60, true, true, 60},
                      ScheduleCase{"sixth_failure_waits", S::ERROR, 6, 119, true, false, 120},
                      ScheduleCase{"sixth_failure_after_120s", S::ERROR, 6, 120, true, true, 120},
                      ScheduleCase{"every_120s_from_then_on", S::ERROR, 40, 120, true, true, 120},
                      ScheduleCase{"no_auto_reconnect", S::ERROR, 1, 0, false, false, std::nullopt},
                      ScheduleCase{"connecting", S::CONNECTING, 3, 100, true, false, std::nullopt},
                      ScheduleCase{"disconnecting", S::DISCONNECTING, 0, std::nullopt, true, false,
                                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Two devices compete here, which the single-device cases above cannot show: first those still
// waiting are dropped, then the fewest failures win among the rest.
TEST(MaintenancePlanTest, DueDevicesGoFewestFailuresFirst) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000);
  struct Row {
    int retries_a, failed_s_ago_a;
    int retries_b, failed_s_ago_b;
    std::optional<QString> candidate;
  };
  // With gaps of 15 s after 3 failures and 30 s after 4, the second row has "a" due at 40 s and
  // "b" waiting at 10 s. In the last row both failed 5 s ago and both wait, so nothing is picked.
  for (const Row& row : {Row{3, 20, 1, 0, "b"},   // both due: fewer failures first
                         Row{4, 40, 3, 10, "a"},  // b rests: a goes although it failed more
                         Row{3, 15, 3, 15, "a"},  // a tie: registry order
                         Row{3, 5, 4, 5, std::nullopt}}) {
    // Makes a number that names the failing row: 3 and 1 failures give 3001, 4 and 3 give 4003.
    SCOPED_TRACE(row.retries_a * 1000 + row.retries_b);
    std::map<QString, SecuredConnection> connections;
    // Unpacks each row into two records, one per device. The two tuples must have the same type
    // for the braced list to be deduced, hence the same order of values in both.
    for (const auto& [id, retries, age] : {std::tuple{"a", row.retries_a, row.failed_s_ago_a},
                                           std::tuple{"b", row.retries_b, row.failed_s_ago_b}}) {
      connections[id].connection_status = ConnectionStatus::ERROR;
      connections[id].err_retry_count = retries;
      connections[id].last_failure_at = now.addSecs(-age);
    }
    const MaintenancePlan plan = plan_maintenance({device("a"), device("b")}, connections, now, {});
    EXPECT_EQ(plan.candidate, row.candidate);
  }
}

TEST(MaintenancePlanTest, ChecksConnectedTunnelsOnlyWhenDue) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000);
  SecuredConnectionTiming timing;  // 12 s
  // A real child process that is still running during the test; three records share it, since the
  // plan merely asks whether the process lives.
  auto alive = ChildProcess::start("/bin/sleep", {"30"});
  auto dead = ChildProcess::start("/bin/true", {});
  // Waits for the exit, or the plan could still find the process running and not count its tunnel
  // as dead.
  ASSERT_TRUE(dead->wait_for_exit(5s));

  std::map<QString, SecuredConnection> connections;
  // Adds a connected administrator whose ports are 1 to 5, so that the port in a planned check
  // reveals which API was chosen: 3 is the administrator's.
  const auto add = [&](const QString& id, std::shared_ptr<ChildProcess> process,
                       std::optional<qint64> checked_ms_ago) {
    SecuredConnection c = connected(id, "admin", "SN");
    c.set_ports({1, 2, 3, 4, 5});
    c.ssh_proc = std::move(process);
    if (checked_ms_ago) c.last_api_check = now.addMSecs(-*checked_ms_ago);
    connections[id] = c;
  };
  // The limit is exclusive here, unlike that of the retry gaps: a check exactly 12000 ms old is
  // still fresh, and 12001 ms is due. A tunnel without an earlier check is due at once.
  add("never_checked", alive, std::nullopt);
  add("checked_recently", alive, 12000);
  add("check_due", alive, 12001);
  add("exited", dead, std::nullopt);
  add("no_process", nullptr, std::nullopt);
  QList<QJsonObject> devices;
  for (const char* id : {"never_checked", "checked_recently", "check_due", "exited", "no_process"})
    devices << device(id);

  const MaintenancePlan plan = plan_maintenance(devices, connections, now, timing);
  EXPECT_FALSE(plan.attempt_in_progress);
  // A record that says CONNECTED but has no process counts as dead just like one whose process has
  // exited. Neither shows up among the checks, although both were never checked.
  EXPECT_EQ(plan.dead_tunnels, (QStringList{"exited", "no_process"}));
  // The administrator's tunnel is checked on its administrator port.
  EXPECT_EQ(plan.api_checks, (QList<QPair<QString, int>>{{"never_checked", 3}, {"check_due", 3}}));
  // Dead tunnels are reported but not picked for an attempt in the same pass, as their records
  // still say CONNECTED.
  EXPECT_FALSE(plan.candidate);

  // While any device is connecting, nothing else happens in the pass.
  connections["no_process"].connection_status = ConnectionStatus::CONNECTING;
  // "exited" is as dead as before, yet it is not reported now. It has to wait for a pass in which
  // no device is connecting.
  const MaintenancePlan blocked = plan_maintenance(devices, connections, now, timing);
  EXPECT_TRUE(blocked.attempt_in_progress);
  EXPECT_TRUE(blocked.dead_tunnels.isEmpty());
  EXPECT_TRUE(blocked.api_checks.isEmpty());
  alive->terminate();
}

// ------------------------------------------------------------------ attempts

// A stand-in for ssh that writes its arguments (NUL-separated) to a file,
// appends its start time (ns) to a run log, prints `stderr_text` and exits
// with `code`.
class FakeSsh {
public:
  // Writes the script once; every run then uses it. The argument file is overwritten by each run
  // and the run log grows, so arguments() tells about the latest run and runs() about all of them.
  // The text is placed between single quotes in the script, so it must not contain one.
  FakeSsh(const QString& stderr_text, int code) {
    path_ = dir_.filePath("ssh");
    QFile script(path_);
    // An EXPECT, because GoogleTest's ASSERT macros return from the function and cannot be used in
    // a constructor.
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    // NUL is the one character that cannot occur inside a program argument, so spaces, quotes and
    // line breaks in an argument cannot be mistaken for a boundary.
    QString text = "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + dir_.filePath("args") + "'\n" +
                   "date +%s%N >> '" + dir_.filePath("runs") + "'\n";
    // The text is an argument of printf and not its format, so percent signs and backslashes come
    // out unchanged. No line ending is added.
    if (!stderr_text.isEmpty()) text += "printf '%s' '" + stderr_text + "' >&2\n";
    text += QStringLiteral("exit %1\n").arg(code);
    script.write(text.toUtf8());
    // Closing before the first run matters twice: it writes out the buffered text, and Linux
    // refuses to execute a file that is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QString path() const { return path_; }
  QStringList arguments() const {
    QFile file(dir_.filePath("args"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList list = QString::fromUtf8(file.readAll()).split(QChar(0));
    // The NUL after the last argument leaves one empty piece at the end. Just that one is removed,
    // so an empty last argument would survive.
    if (!list.isEmpty() && list.last().isEmpty()) list.removeLast();
    return list;
  }
  // Zero when the client was never started, because the run log does not exist then.
  int runs() const { return int(run_times_ms().size()); }
  // Start times in the order of the runs, cut from nanoseconds to milliseconds:
  // 1700000000123456789 becomes 1700000000123.
  QList<qint64> run_times_ms() const {
    QFile file(dir_.filePath("runs"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<qint64> times;
    for (const QByteArray& line : file.readAll().split('\n'))
      if (!line.isEmpty()) times << line.toLongLong() / 1000000;
    return times;
  }

private:
  // Deletes the script and its logs together with this object. The tests declare the FakeSsh
  // before the manager, so the manager is destroyed first and does not lose its program while it
  // still exists.
  QTemporaryDir dir_;
  QString path_;
};

TEST(SecuredAttemptTest, ClientArgumentsArriveWhole) {
  FakeSsh ssh("ssh: connect to host 10.9.9.9 port 2200: Connection refused", 255);
  SecuredConnectionManager manager(fast_options(ssh.path()));
  QJsonObject record = device("a", "10.9.9.9:2200", "viewer");
  // A path with spaces, a quote, command substitution and shell operators. It arrives unchanged
  // only if the client is started with an argument list and not through a shell command line.
  const QString key = QDir::tempPath() + "/my keys/it's $(id) `x` ;&|*.id";
  record["key"] = key;
  record["trace"] = true;

  // The call returns when the attempt is over, so the argument file can be read right after it.
  const auto result = manager.test_connect(record);
  ASSERT_TRUE(result);
  const QStringList arguments = ssh.arguments();
  const qsizetype key_at = arguments.indexOf("-i");
  ASSERT_GE(key_at, 0) << arguments.join('|').toStdString();
  EXPECT_EQ(arguments.value(key_at + 1), key);
  // The ":2200" in the record's ip has been split off: it appears as the value of -p, and the
  // destination holds the bare address.
  EXPECT_EQ(arguments.mid(arguments.size() - 4),
            (QStringList{"-p", "2200", "aigst@10.9.9.9", "-v"}));
  EXPECT_TRUE(
      arguments.contains("UserKnownHostsFile=" + corvexa::get_settings_path("known_hosts")));
  EXPECT_EQ(result->ip, std::optional<QString>("10.9.9.9"));

  EXPECT_EQ(result->connection_status, ConnectionStatus::ERROR);
  EXPECT_EQ(result->err_retry_count, 1);
  // The messages tell the attempt in order: five ports allocated, the ports given back, then the
  // client's own text. The line ending at the end is not from the script, which prints none.
  EXPECT_EQ(result->err_msg,
            (QStringList{"Allocating free guest_api_port", "Allocating free open_api_port",
                         "Allocating free admin_api_port", "Allocating free rtsp_port",
                         "Allocating free mqtt_port", "Ports are recycled",
                         "ssh: connect to host 10.9.9.9 port 2200: Connection refused\n"}));
  // A failed test leaves the port empty, not -1, which is what reset_values writes.
  EXPECT_FALSE(result->local_guest_api_port);
  EXPECT_FALSE(manager.get_connection("a"));  // a test registers nothing
}

TEST(SecuredAttemptTest, UnknownHostKeyLeavesTheClientTextForTheUser) {
  const QString text =
      "No ED25519 host key is known for 10.9.9.9 and you have requested strict checking.\n"
      "Host key verification failed.";
  FakeSsh ssh(text, 255);
  SecuredConnectionManager manager(fast_options(ssh.path()));
  // The client fails in the same way both times, so the flag may change its host key option but
  // nothing in the way the failure is reported.
  for (const bool accept : {false, true}) {
    const auto result = manager.test_connect(device("a"), accept);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->connection_status, ConnectionStatus::ERROR);
    EXPECT_EQ(result->err_msg.last(), text + "\n");
    // The stored message must still be recognised by the reader of the client's output, since a
    // caller has nothing else from which to tell an unknown key from another failure. Shortening
    // the message would break that.
    EXPECT_EQ(openssh_host_key_problem(result->err_msg.last()), HostKeyProblem::UNKNOWN);
    EXPECT_TRUE(ssh.arguments().contains(accept ? "StrictHostKeyChecking=accept-new"
                                                : "StrictHostKeyChecking=yes"));
  }
}

struct BadRecordCase {
  const char* name;
  // Damages an otherwise good record in one way, so that the message can be blamed on that change
  // alone.
  std::function<void(QJsonObject&)> change;
  const char* message;
};

void PrintTo(const BadRecordCase& c, std::ostream* os) { *os << c.name; }

class BadRecordTest : public ::testing::TestWithParam<BadRecordCase> {};

// Runs each bad record through both entries: test_connect, which reports on a record of its own,
// and _connect, which keeps a record in the manager and counts failures across calls.
TEST_P(BadRecordTest, EndsInErrorWithTheReason) {
  // Would exit with success if it were started; the run count at the end shows that it is not.
  FakeSsh ssh({}, 0);
  SecuredConnectionManager manager(fast_options(ssh.path()));
  QJsonObject record = device("a", "10.7.7.7");
  GetParam().change(record);
  corvexa::save_database(QJsonArray{record});

  const auto tested = manager.test_connect(record);
  ASSERT_TRUE(tested);
  EXPECT_EQ(tested->connection_status, ConnectionStatus::ERROR);
  EXPECT_EQ(tested->err_retry_count, 1);
  // The reason is the sole message, so the record is refused before any port is allocated.
  EXPECT_EQ(tested->err_msg, QStringList{GetParam().message});

  QSignalSpy spy(&manager, &SecuredConnectionManager::connection_status_changed);
  // The second round expects a count of 2: the failures add up in the manager's record, whereas
  // the connection test above starts from zero.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    EXPECT_EQ(manager._connect(record), AttemptResult::FAILED);
    const auto connection = manager.get_connection("a");
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->connection_status, ConnectionStatus::ERROR);
    EXPECT_EQ(connection->err_retry_count, attempt);
    EXPECT_TRUE(connection->err_msg.endsWith(GetParam().message));
  }
  EXPECT_EQ(spy.count(), 4);  // CONNECTING, then ERROR, per attempt
  // The record is checked before the client is started, in all three attempts.
  EXPECT_EQ(ssh.runs(), 0);
}

// The ip is put at the end of the message as it is. Without one the text ends in "config " with a
// single space, and with an ip of two spaces it ends in three, so the trailing spaces in these
// strings matter.
INSTANTIATE_TEST_SUITE_P(
    Records, BadRecordTest,
    ::testing::Values(BadRecordCase{"no_ip", [](QJsonObject& r) { r.remove("ip"); },
                                    "Required parameter ip not in config "},
                      BadRecordCase{"blank_ip", [](QJsonObject& r) { r["ip"] = "  "; },
                                    "Required parameter ip empty in config   "},
                      BadRecordCase{"no_role", [](QJsonObject& r) { r.remove("user_role"); },
                                    "Required parameter user_role not in config 10.7.7.7"},
                      BadRecordCase{"blank_role", [](QJsonObject& r) { r["user_role"] = ""; },
                                    "Required parameter user_role empty in config 10.7.7.7"},
                      BadRecordCase{
                          "unknown_role", [](QJsonObject& r) { r["user_role"] = "root"; },
                          "Unknown user_role 'root' in config 10.7.7.7: expected viewer, operator "
                          "or admin"}),
    [](const auto& info) { return std::string(info.param.name); });

// Automatic attempts against a device whose client always fails: three tries,
// then the device rests for the first retry gap (15 s, longer than this test
// watches); a device without auto_reconnect is never tried.
TEST(SecuredMaintenanceTest, AutomaticRetriesRestAfterThreeFailures) {
  FakeSsh ssh("ssh: connect to host 10.9.9.9 port 22: No route to host", 255);
  QJsonObject manual = device("manual");
  manual["auto_reconnect"] = false;
  // The group has no connection of its own: two statuses are expected at the end, one for each
  // device.
  corvexa::save_database(
      QJsonArray{QJsonObject{{"type", "group"}, {"id", "g"}}, manual, device("auto")});
  SecuredConnectionManager manager(fast_options(ssh.path()));
  manager.defered_start();

  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 5000) {
    // Timers and queued signals of this thread are delivered just while its events are processed,
    // so the tests pump events here instead of sleeping. The 5 s are an upper limit; the loop ends
    // as soon as the third failure is counted.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const auto connection = manager.get_connection("auto");
    if (connection && connection->err_retry_count >= CONNECTION_MAX_RETRY) break;
  }
  // Time for any further (wrong) attempt to show.
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Twenty rounds of at least 20 ms make 400 ms or more, which is ten maintenance periods of 40
    // ms. A fourth attempt that did not respect the gap would start in that time.
    QThread::msleep(20);
  }
  manager.close_all();
  const auto automatic = manager.get_connection("auto");
  ASSERT_TRUE(automatic);
  EXPECT_EQ(automatic->err_retry_count, CONNECTION_MAX_RETRY);
  // Closing leaves the failed record as it was, so the reason for the failure can still be read
  // afterwards.
  EXPECT_EQ(automatic->connection_status, ConnectionStatus::ERROR);
  // Counts real starts of the client, which must match the failures in the record: no attempt was
  // made without being counted.
  EXPECT_EQ(ssh.runs(), CONNECTION_MAX_RETRY);
  const auto untouched = manager.get_connection("manual");
  ASSERT_TRUE(untouched);  // the pass creates records for every device
  EXPECT_EQ(untouched->connection_status, ConnectionStatus::DISCONNECTED);
  EXPECT_EQ(untouched->err_retry_count, 0);
  EXPECT_EQ(manager.get_all_connection_statuses().size(), 2);
  EXPECT_FALSE(manager.connect_async("auto"));  // closing
}

// A short outage must not cost minutes: after three failures the device is
// tried again after each retry gap, which grows.
TEST(SecuredMaintenanceTest, RetriesGoOnAfterGrowingGaps) {
  FakeSsh ssh("ssh: connect to host 10.9.9.9 port 22: Connection refused", 255);
  corvexa::save_database(QJsonArray{device("auto")});
  SecuredConnectionOptions options = fast_options(ssh.path());
  // Two gaps are enough to see growth and repetition: the first applies after the third failure,
  // the second after the fourth and every later one.
  options.timing.retry_gaps = {300ms, 600ms};
  SecuredConnectionManager manager(options);
  manager.defered_start();

  QElapsedTimer timer;
  timer.start();
  // The six runs need at least 300 + 600 + 600 = 1500 ms for the gaps alone; 15 s leaves room for
  // a slow machine and still ends the test if the attempts stop.
  while (timer.elapsed() < 15000 && ssh.runs() < 6)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  manager.close_all();
  const QList<qint64> runs = ssh.run_times_ms();
  ASSERT_GE(runs.size(), 6) << "attempts stopped";
  // The first three come one per pass; then a gap of at least 300 ms, then
  // at least 600 ms each (the attempt itself takes a little more).
  const QList<qint64> least_gap{0, 0, 300, 600, 600};
  for (qsizetype i = 0; i < least_gap.size(); ++i)
    EXPECT_GE(runs[i + 1] - runs[i], least_gap[i]) << "before attempt " << i + 2;
  const auto connection = manager.get_connection("auto");
  ASSERT_TRUE(connection);
  EXPECT_GE(connection->err_retry_count, 6);
  EXPECT_EQ(connection->last_error,
            std::optional<QString>("ssh: connect to host 10.9.9.9 port 22: Connection refused"));
}

// What the device tree shows after failures: the reason, when it happened
// and when the next automatic attempt is due; none of it after a success.
TEST(SecuredAttemptTest, FailuresTellTheReasonAndTheNextAutomaticAttempt) {
  const QString text =
      "OpenSSH_9.2p1 Debian-2\ndebug1: No more authentication methods to try.\n"
      "aiusr@10.9.9.9: Permission denied (publickey).";
  FakeSsh ssh(text, 255);
  SecuredConnectionOptions options = fast_options(ssh.path());
  const QDateTime clock = QDateTime::fromSecsSinceEpoch(1700000000);
  // A clock that stands still makes the failure time and the due time exact, so they can be
  // compared for equality.
  options.clock = [clock] { return clock; };
  SecuredConnectionManager manager(options);
  // The two rounds use different ids, so the second starts with a record of its own and counts
  // from one again.
  for (const bool automatic : {true, false}) {
    SCOPED_TRACE(automatic);
    QJsonObject record = device(automatic ? "auto" : "manual");
    record["auto_reconnect"] = automatic;
    // Seconds from the failure to the next automatic attempt, indexed by failures minus one: after
    // 3 failures due_s[2] gives 15, and from the sixth on it stays at 120.
    const QList<int> due_s{0, 0, 15, 30, 60, 120, 120};
    for (qsizetype failures = 1; failures <= due_s.size(); ++failures) {
      // The clock does not move, so from the third failure on the device is not yet due, and still
      // each call makes an attempt. The gaps hold back the automatic passes and not a direct call.
      ASSERT_EQ(manager._connect(record), AttemptResult::FAILED);
      const auto connection = manager.get_connection(record.value("id").toString());
      EXPECT_EQ(connection->err_retry_count, failures);
      EXPECT_EQ(connection->last_error,
                std::optional<QString>("aiusr@10.9.9.9: Permission denied (publickey)."));
      EXPECT_EQ(connection->last_failure_at, clock);
      EXPECT_EQ(connection->next_attempt_at,
                automatic ? std::optional(clock.addSecs(due_s[failures - 1])) : std::nullopt)
          << failures << " failures";
    }
  }
  // The connection test tells the reason too.
  const auto tested = manager.test_connect(device("x"));
  EXPECT_EQ(tested->last_error,
            std::optional<QString>("aiusr@10.9.9.9: Permission denied (publickey)."));
}

// ------------------------------------------------------------------ closing

// Our own children whose program is `program`, still running.
QList<qint64> running_children(const QString& program) {
  QList<qint64> found;
  // Names in /proc that are not numbers, such as "self", convert to 0, which is not a process
  // listed there. A process may also end between the listing and the look at it, so its status can
  // be missing.
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    const qint64 pid = entry.toLongLong();
    const auto stat = process_stat(pid);
    // The parent test leaves out helpers of other test processes that run at the same time. State
    // Z is a child that has exited but has not been waited for, so it no longer holds a tunnel.
    if (!stat || stat->parent != QCoreApplication::applicationPid() || stat->state == 'Z') continue;
    if (process_command_line(pid).value(0) == program) found << pid;
  }
  return found;
}

TEST(SecuredClosingTest, AnAttemptAfterCloseAllStartsNothing) {
  FakeSsh ssh({}, 255);
  SecuredConnectionManager manager(fast_options(ssh.path()));
  manager.close_all();
  // The attempt gets a result of its own, CLOSING, and not FAILED: no record is created and no
  // failure is counted.
  EXPECT_EQ(manager._connect(device("a")), AttemptResult::CLOSING);
  EXPECT_EQ(ssh.runs(), 0);
  EXPECT_FALSE(manager.get_connection("a"));
}

// An attempt queued or running when close_all begins, which close_all does
// not wait out, must not leave its tunnel open.
TEST(SecuredClosingTest, AnAttemptQueuedBeforeCloseAllLeavesNoTunnel) {
  corvexa::save_database(QJsonArray{device("a")});
  SecuredConnectionOptions options = fast_options(CORVEXA_TUNNEL_HELPER);
  options.timing.tunnel_open = {400ms, 100ms};
  // One step of 10 ms is all that close_all waits, far less than the 400 ms set for opening the
  // tunnel, so it returns while the attempt is still queued or running.
  options.timing.close_wait_steps = 1;
  options.timing.close_wait_step = 10ms;
  SecuredConnectionManager manager(options);
  ASSERT_TRUE(manager.connect_async("a"));
  manager.close_all();

  // Until the attempt is over (its window and the health check).
  QElapsedTimer timer;
  timer.start();
  // Waits the full 3 s without an early exit, since a tunnel that opens late is just what must not
  // happen.
  while (timer.elapsed() < 3000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(20);
  }
  const auto connection = manager.get_connection("a");
  // Whether a record exists depends on how far the attempt had come when closing began, so both
  // outcomes are allowed. If there is one, it must not claim a connection or hold a process.
  if (connection) {
    EXPECT_NE(connection->connection_status, ConnectionStatus::CONNECTED);
    EXPECT_FALSE(connection->ssh_proc);
  }
  // The record alone would not prove it: a helper could run on without being mentioned there, so
  // the processes and the ledger are looked at as well.
  EXPECT_EQ(running_children(CORVEXA_TUNNEL_HELPER), QList<qint64>{});
  EXPECT_TRUE(TunnelLedger().entries().isEmpty());
}

// The helper as ssh: a tunnel that opens and passes the health check.
TEST(SecuredClosingTest, CloseAllEndsTheTunnelOfAnAttemptItWaitedFor) {
  corvexa::save_database(QJsonArray{device("a")});
  SecuredConnectionOptions options = fast_options(CORVEXA_TUNNEL_HELPER);
  options.timing.tunnel_open = {400ms, 100ms};
  options.timing.close_wait_step = 100ms;  // 2 s in all, enough for the attempt
  SecuredConnectionManager manager(options);
  ASSERT_TRUE(manager.connect_async("a"));
  // Closing must meet an attempt that is already running and not one still in the queue, so the
  // test waits for CONNECTING first. Until the attempt starts there may be no record, hence the
  // check of c before its status.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto c = manager.get_connection("a");
        return c && c->connection_status == ConnectionStatus::CONNECTING;
      },
      5000));
  manager.close_all();
  const auto connection = manager.get_connection("a");
  ASSERT_TRUE(connection);
  // A tunnel ended by closing is DISCONNECTED and not ERROR, as it did not fail. The dump is
  // printed if the status differs, to show how far the attempt came.
  EXPECT_EQ(connection->connection_status, ConnectionStatus::DISCONNECTED)
      << connection->dump_str().toStdString();
  EXPECT_EQ(running_children(CORVEXA_TUNNEL_HELPER), QList<qint64>{});
}

}  // namespace
