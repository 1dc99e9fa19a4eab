// The child process behind every tunnel, and the Windows client's launch loop
// run against a stand-in for plink that answers the way plink does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <thread>

#include "conn/child_process.h"
#include "conn/process_identity.h"
#include "conn/secured_connection_manager.h"
#include "conn/ssh_tunnel.h"
#include "conn/windows_command_line.h"

namespace corvexa::conn {
namespace {

using namespace std::chrono_literals;

// `read` strips the newline and `echo` puts one back, so "y\n" in gives "got:y\n" out. The second
// write has to fail because the first one closed the pipe for good.
TEST(ChildProcessTest, WritesTheInputAndClosesIt) {
  auto process = ChildProcess::start("/bin/sh", {"-c", "read line; echo \"got:$line\""},
                                     {.capture_input = true});
  EXPECT_TRUE(process->write_input_and_close("y\n"));
  ASSERT_TRUE(process->wait_for_exit(5s));
  EXPECT_EQ(process->standard_output(), QByteArray("got:y\n"));
  EXPECT_FALSE(process->write_input_and_close("again"));  // closed already
}

// /bin/true exits without reading, and its exit is awaited so that the write meets a pipe without
// a reader. Such a write raises SIGPIPE, whose default action would end the whole test program; a
// plain false is expected instead.
TEST(ChildProcessTest, WritingToAProcessThatStoppedReadingFailsWithoutEndingUs) {
  auto process = ChildProcess::start("/bin/true", {}, {.capture_input = true});
  ASSERT_TRUE(process->wait_for_exit(5s));
  // 1 << 20 is 1,048,576 bytes, more than the 65,536 a Linux pipe holds by default, so the write
  // cannot pass by merely filling the buffer.
  EXPECT_FALSE(process->write_input_and_close(QByteArray(1 << 20, 'x')));
}

TEST(ChildProcessTest, WithoutAnInputPipeTheInputIsEmpty) {
  // `cat` copies its input until end of file. An input left open would hold it past the five
  // seconds, and stray bytes would show up before "end".
  auto process = ChildProcess::start("/bin/sh", {"-c", "cat; echo end"});
  ASSERT_TRUE(process->wait_for_exit(5s));
  EXPECT_EQ(process->standard_output(), QByteArray("end\n"));
  EXPECT_FALSE(process->write_input_and_close("y\n"));
}

TEST(ChildProcessTest, AProgramThatCannotStartIsReportedWithItsReason) {
  try {
    // A return without an exception falls through to ADD_FAILURE, as nothing else here would
    // notice it. The text expected after the colon is the system's wording for ENOENT.
    ChildProcess::start("/nonexistent/ssh", {"-NT"});
    ADD_FAILURE() << "started";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Cannot start /nonexistent/ssh: No such file or directory");
  }
}

// Descriptors the console opened without close-on-exec (a library's, or one
// inherited) must not reach an ssh client that may outlive their purpose.
TEST(ChildProcessTest, OnlyTheThreeStandardStreamsReachTheProgram) {
  // Without O_CLOEXEC the descriptor stays open across exec, which is the very leak to look for.
  // The check for 3 or more also catches the -1 of a failed open, and keeps the number apart from
  // the standard streams.
  const int inheritable = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inheritable, 3);
  auto process = ChildProcess::start("/bin/sleep", {"30"});
  ::close(inheritable);
  // Looked at from outside; sleep itself opens files for a moment while it
  // starts, so what counts is what stays open.
  QStringList open;
  // The lambda fills the outer `open` on each poll, so a failure prints the list seen last.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // The entries are links to devices and pipes, which QDir lists only when QDir::System is
        // given.
        open = QDir(QStringLiteral("/proc/%1/fd").arg(process->pid()))
                   .entryList(QDir::Files | QDir::System, QDir::Name);
        return open == QStringList{"0", "1", "2"};
      },
      3000))
      << open.join(' ').toStdString();
  EXPECT_TRUE(process->terminate());
}

// A pool thread that asked for the child may expire long before the tunnel
// is closed; the child must not go with it.
TEST(ChildProcessTest, OutlivesTheThreadThatStartedIt) {
  std::shared_ptr<ChildProcess> process;
  // The join makes sure the starting thread is gone before the child is looked at. On Linux a
  // parent-death signal is tied to the thread that forked the child, not to the process, so a
  // child forked here with that signal would die at this point. The pause below gives such a
  // signal time to act.
  std::thread([&process] { process = ChildProcess::start("/bin/sleep", {"30"}); }).join();
  QThread::msleep(300);
  EXPECT_TRUE(process->running());
  EXPECT_TRUE(process->terminate());
}

// A console killed with SIGKILL gets no chance to end its children, so they
// must end by themselves.
TEST(ChildProcessTest, EndsWhenItsParentIsKilled) {
  QProcess parent;
  // The parent has to be a separate program, since a SIGKILL to the test's own process would end
  // the test as well.
  parent.start(CORVEXA_TUNNEL_HELPER, {"spawn", "/bin/sleep", "300"});
  ASSERT_TRUE(parent.waitForReadyRead(10000)) << parent.readAllStandardError().toStdString();
  const QString line = QString::fromLocal8Bit(parent.readLine()).trimmed();
  ASSERT_TRUE(line.startsWith("CHILD ")) << line.toStdString();
  // Takes what follows the first blank: "CHILD 4711" gives 4711.
  const qint64 child = line.section(' ', 1).toLongLong();
  // The start time is kept along with the pid because pids are reused: a new process with the same
  // number must not pass for the child that should have ended.
  const std::optional<ProcessStat> stat = process_stat(child);
  ASSERT_TRUE(stat);
  // Makes sure that the helper itself is the parent, so that killing it really orphans this
  // process.
  EXPECT_EQ(stat->parent, parent.processId());

  ::kill(static_cast<pid_t>(parent.processId()), SIGKILL);
  ASSERT_TRUE(parent.waitForFinished(5000));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return !is_same_process_running(child, stat->start_ticks); }, 5000))
      << "pid " << child << " still runs";
}

struct QuoteCase {
  const char* name;
  QString argument;
  QString quoted;
};

// GoogleTest prints a type it does not know as raw bytes; this makes failures show the case name.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class WindowsQuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(WindowsQuoteTest, QuotesSoTheRuntimeSplitsItBack) {
  EXPECT_EQ(windows_quote_argument(GetParam().argument), GetParam().quoted);
}

// Backslashes matter only in front of a quote: n of them become 2n+1 before a quote inside the
// argument and 2n before the closing one. So the single backslash in backslash_then_quote becomes
// three, and the one in trailing_backslash becomes two. Without a blank or a quote, as in
// backslashes_alone, the argument stays as it is, while an empty one needs its quotes or it would
// vanish from the command line.
INSTANTIATE_TEST_SUITE_P(
    Arguments, WindowsQuoteTest,
    ::testing::Values(QuoteCase{"plain", "-ssh", "-ssh"}, QuoteCase{"empty", "", "\"\""},
                      QuoteCase{"blank", R"(C:\My Keys\op.ppk)", R"("C:\My Keys\op.ppk")"},
                      QuoteCase{"quote", R"(a"b)", R"("a\"b")"},
                      QuoteCase{"backslash_then_quote", R"(a\"b)", R"("a\\\"b")"},
                      QuoteCase{"trailing_backslash", R"(C:\a b\)", R"("C:\a b\\")"},
                      QuoteCase{"backslashes_alone", R"(C:\keys\op.ppk)", R"(C:\keys\op.ppk)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the parts with a blank carry quotes here, and the backslashes of the program path stay
// single.
TEST(WindowsCommandLineTest, ProgramQuotedWholeThenArguments) {
  EXPECT_EQ(windows_command_line(R"(C:\Program Files\app\plink.exe)", {"-P", "22", "a b"}),
            R"("C:\Program Files\app\plink.exe" -P 22 "a b")");
}

// Records 1 and 5 qualify. The others each miss one condition: a group instead of a device,
// `pageant` false, a key of blanks only, and no `pageant` member. Sorting would put "a b.ppk"
// first, so the expected list also pins the order.
TEST(PageantKeysTest, KeysOfAgentDevicesInRegistryOrder) {
  const QJsonArray registry{
      QJsonObject{{"type", "group"}, {"id", "g"}, {"pageant", true}, {"key", "g.ppk"}},
      QJsonObject{{"type", "device"}, {"id", "1"}, {"pageant", true}, {"key", "b.ppk"}},
      QJsonObject{{"type", "device"}, {"id", "2"}, {"pageant", false}, {"key", "x.ppk"}},
      QJsonObject{{"type", "device"}, {"id", "3"}, {"pageant", true}, {"key", "  "}},
      QJsonObject{{"type", "device"}, {"id", "4"}, {"key", "y.ppk"}},
      QJsonObject{{"type", "device"}, {"id", "5"}, {"pageant", true}, {"key", "a b.ppk"}}};
  EXPECT_EQ(pageant_key_arguments(registry), (QStringList{"b.ppk", "a b.ppk"}));
}

// What plink prints, as recorded from PuTTY's client.
constexpr const char* UNKNOWN_KEY_TEXT =
    "The server's host key is not cached in the registry. You\r\n"
    "have no guarantee that the server is the computer you\r\n"
    "think it is.\r\n"
    "The server's ssh-ed25519 key fingerprint is:\r\n"
    "  ssh-ed25519 255 SHA256:3fTiJ6i1hx7mIj8aJ2MunpJ4k2Nj6fvnrSHeUXXrfxg\r\n"
    "If you trust this host, enter \"y\" to add the key to\r\n"
    "PuTTY's cache and carry on connecting.\r\n"
    "Store key in cache? (y/n, Return cancels connection, i for more info) ";
// Like the text above, this one ends in a question without a line break, so a reader that waited
// for whole lines would never see it.
constexpr const char* CHANGED_KEY_TEXT =
    "WARNING - POTENTIAL SECURITY BREACH!\r\n"
    "The server's host key does not match the one PuTTY has\r\n"
    "cached in the registry.\r\n"
    "Update cached key? (y/n, Return cancels connection, i for more info) ";

// A stand-in for plink: a shell script that behaves as one of plink's
// recorded endings, keeping its host-key cache and a launch count in a folder.
class FakePlink {
public:
  explicit FakePlink(const QString& behaviour) {
    const QString script = dir_.filePath("plink");
    QFile file(script);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The launch is logged before the behaviour runs, so a script that exits at once is counted
    // too. Both placeholders are filled in one `arg` call, which leaves any %1 inside the inserted
    // texts alone.
    file.write(QStringLiteral("#!/bin/sh\nstate='%1'\necho launch >> \"$state/launches\"\n%2\n")
                   .arg(dir_.path(), behaviour)
                   .toUtf8());
    // Linux refuses to execute a file that is still open for writing, so the script has to be
    // closed before anyone launches it.
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    QFile unknown(dir_.filePath("unknown.txt"));
    EXPECT_TRUE(unknown.open(QIODevice::WriteOnly));
    unknown.write(UNKNOWN_KEY_TEXT);
    QFile changed(dir_.filePath("changed.txt"));
    EXPECT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write(CHANGED_KEY_TEXT);
  }
  QString program() const { return dir_.filePath("plink"); }
  // One line is one launch; a file that cannot be opened, as when the script never ran, counts as
  // 0.
  int launches() const {
    QFile file(dir_.filePath("launches"));
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
  }

private:
  // Deleted with the object, so each case starts with no cached key and a count of zero.
  QTemporaryDir dir_;
};

// plink asks on the error stream and reads the answer from its input; "y"
// stores the key and it goes on connecting, anything else abandons.
constexpr const char* ASKS_UNTIL_CACHED =
    "if [ -f \"$state/cached\" ]; then exec sleep 30; fi\n"
    "cat \"$state/unknown.txt\" >&2\n"
    "read answer\n"
    "if [ \"$answer\" = y ]; then touch \"$state/cached\"; exec sleep 30; fi\n"
    "printf 'Connection abandoned.\\r\\n' >&2; exit 1";
// Never creates the `cached` file, so even a "y" leaves the next launch asking again.
constexpr const char* ALWAYS_ASKS =
    "cat \"$state/unknown.txt\" >&2; read answer; printf 'Connection abandoned.\\r\\n' >&2; exit 1";

SshTunnelParams plink_params(bool accept_new_host_key) {
  SshTunnelParams params;
  params.user_role = "operator";
  params.account = "aiusr";
  params.host = "10.213.1.1";
  params.accept_new_host_key = accept_new_host_key;
  params.ports = {101, 102, 103, 104, 105};
  return params;
}

constexpr PlinkOpenTiming FAST{20ms, 400ms, 20ms, 10};

// `opened` tells whether a process must come back, `launches` how often the script must have run
// by then, and each of `message_parts` has to occur somewhere in the message.
struct PlinkCase {
  const char* name;
  const char* behaviour;
  bool accept_new_host_key;
  bool opened;
  HostKeyProblem host_key;
  int launches;
  QStringList message_parts;
};

void PrintTo(const PlinkCase& c, std::ostream* os) { *os << c.name; }

class PlinkTunnelTest : public ::testing::TestWithParam<PlinkCase> {};

TEST_P(PlinkTunnelTest, EndsAsPlinkSaid) {
  const PlinkCase& c = GetParam();
  FakePlink plink(c.behaviour);
  const TunnelOutcome outcome =
      open_plink_tunnel(plink.program(), plink_params(c.accept_new_host_key), FAST);
  EXPECT_EQ(outcome.process != nullptr, c.opened) << outcome.message.toStdString();
  EXPECT_EQ(outcome.host_key, c.host_key);
  EXPECT_EQ(plink.launches(), c.launches);
  for (const QString& part : c.message_parts)
    EXPECT_TRUE(outcome.message.contains(part)) << outcome.message.toStdString();
  // The scripts that stay up use `exec`, so `sleep` has taken over the shell's pid and is ended
  // directly, not left behind by a dying shell.
  if (outcome.process) outcome.process->terminate();
}

// In unknown_key_trusted the first launch asks, a "y" stores the key, and the second launch finds
// it and stays up: 2 launches. keeps_asking never gets that far and stops at 10, the last value in
// FAST. changed_key fails after one launch although new keys are accepted, since that consent does
// not cover a key that differs from the cached one. The number after "Failed to open ssh tunnel"
// is the exit status: 1 for refused, 0 for silent_exit. A password prompt is reported as a bad key
// even though the script exits with 0.
INSTANTIATE_TEST_SUITE_P(
    RecordedEndings, PlinkTunnelTest,
    ::testing::Values(PlinkCase{"still_running",
                                "exec sleep 30",
                                false,
                                true,
                                HostKeyProblem::NONE,
                                1,
                                {"Opened ssh tunnel\n"}},
                      PlinkCase{"unknown_key_trusted",
                                ASKS_UNTIL_CACHED,
                                true,
                                true,
                                HostKeyProblem::NONE,
                                2,
                                {"Store key in cache?\n", "Opened ssh tunnel\n"}},
                      PlinkCase{"unknown_key_not_trusted",
                                ASKS_UNTIL_CACHED,
                                false,
                                false,
                                HostKeyProblem::UNKNOWN,
                                1,
                                {"Store key in cache?"}},
                      PlinkCase{"keeps_asking",
                                ALWAYS_ASKS,
                                true,
                                false,
                                HostKeyProblem::UNKNOWN,
                                10,
                                {"Store key in cache?"}},
                      PlinkCase{"changed_key",
                                "cat \"$state/changed.txt\" >&2; read answer; exit 1",
                                true,
                                false,
                                HostKeyProblem::CHANGED,
                                1,
                                {"Update cached key?"}},
                      PlinkCase{"refused",
                                "echo 'FATAL ERROR: Network error: Connection refused' >&2; exit 1",
                                false,
                                false,
                                HostKeyProblem::NONE,
                                1,
                                {"Failed to open ssh tunnel 1"}},
                      PlinkCase{"asks_for_password",
                                "printf \"aiusr@10.213.1.1's password: \"; exit 0",
                                false,
                                false,
                                HostKeyProblem::NONE,
                                1,
                                {"Failed to open ssh tunnel - bad key\n"}},
                      PlinkCase{"error_output_only",
                                "echo 'Server refused our key' >&2; exit 0",
                                false,
                                false,
                                HostKeyProblem::NONE,
                                1,
                                {"Server refused our key\n", "Failed to open ssh tunnel 0\n"}},
                      PlinkCase{"silent_exit",
                                "exit 0",
                                false,
                                false,
                                HostKeyProblem::NONE,
                                1,
                                {"Failed to open ssh tunnel 0\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ChildProcess::start throws for a missing program, but here the failure has to arrive as an
// outcome without a process, with the path in its message; an escaping exception fails the test.
TEST(PlinkTunnelStartTest, AMissingClientIsReportedInTheMessage) {
  const TunnelOutcome outcome =
      open_plink_tunnel("/nonexistent/plink.exe", plink_params(false), FAST);
  EXPECT_EQ(outcome.process, nullptr);
  EXPECT_TRUE(outcome.message.contains("/nonexistent/plink.exe")) << outcome.message.toStdString();
}

}  // namespace
}  // namespace corvexa::conn
