/*
 * Checks the text of thread dumps made by real threads: written straight to a file, written by a
 * watcher when a marker file appears, and sent to a log by a process that dies of a signal.
 * ParkedThread supplies a thread with a known name, id and waiting place, and line_after_header
 * picks such a thread out of the text. The watcher works on a thread of its own, so its tests poll
 * with wait_until and stop it before they read the captured output. The crashes happen in
 * death-test children, whose log the parent reads afterwards.
 */
#include "core/fault_dumps.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>

#include "core/logging.h"
#include "support/temp_home.h"

namespace corvexa {
namespace {

using namespace std::chrono_literals;

// Generous: these bound a wait for something that normally takes milliseconds.
constexpr auto DEADLINE = 10s;
// Short against DEADLINE: 10 s leave room for 200 rounds of the watcher.
constexpr auto WATCH_INTERVAL = 50ms;

// Polls every 5 ms and gives false once DEADLINE has passed. The condition is tested first, so one
// that already holds costs no sleep; the steady clock keeps changes of the system time out of the
// limit.
bool wait_until(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + DEADLINE;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A named thread parked on a condition variable until the object goes away,
// optionally with every signal blocked.
class ParkedThread {
public:
  // Returns only when the thread has its signal mask and name and is waiting. The thread holds the
  // mutex from before tid_ is set until the wait releases it, so whoever sees tid_ nonzero under
  // that mutex knows the thread is inside the wait. A dump taken right afterwards therefore finds
  // it there.
  ParkedThread(const char* name, bool block_signals) {
    thread_ = std::thread([this, name, block_signals] {
      if (block_signals) {
        // The mask belongs to the calling thread alone, so it has to be set in here and not by the
        // creator.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
      }
      // Linux takes at most 15 characters; a longer name is refused and the thread would keep the
      // one it inherited.
      pthread_setname_np(pthread_self(), name);
      std::unique_lock lock(mutex_);
      tid_ = gettid();
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return tid_ != 0; });
  }
  ~ParkedThread() {
    {
      // The lock must be given up before the join, as the thread needs the mutex to come back from
      // its wait. Setting the flag under it also rules out a wakeup lost between the thread's
      // check and its sleep.
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  // The running thread keeps a pointer to this object, so it must stay where it was built.
  ParkedThread(const ParkedThread&) = delete;
  ParkedThread& operator=(const ParkedThread&) = delete;

  // Needs no lock: tid_ is written once, before the constructor returns.
  pid_t tid() const { return tid_; }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  pid_t tid_ = 0;
  bool released_ = false;
  std::thread thread_;
};

// What follows a thread's header: its first stack line, or the note put there instead.
QString line_after_header(const QString& dump, pid_t tid, const QString& name) {
  const QString header = QString("Thread %1 (%2)").arg(tid).arg(name);
  const QRegularExpression regex("^" + QRegularExpression::escape(header) + "(.*)\\n(.*)$",
                                 QRegularExpression::MultilineOption);
  const auto match = regex.match(dump);
  // Joins the rest of the header line and the line below it with a bar. The calling thread gives "
  // [current]|frame", another one "|frame". Without a match the text is empty and splits into one
  // part, so the size check of the callers fails.
  return match.hasMatch() ? match.captured(1) + "|" + match.captured(2) : QString();
}

// A frame ends with its address in brackets, such as [0x7f3a10].
bool is_stack_line(const QString& line) {
  return line.contains(QRegularExpression(R"(\[0x[0-9a-f]+\]$)"));
}

TEST(DumpAllThreads, WritesEveryThreadWithItsStackUnlessItBlocksTheSignal) {
  struct Case {
    const char* name;
    bool blocks_signals;
  };
  const Case cases[] = {{"dump-parked", false}, {"dump-masked", true}};
  std::vector<std::unique_ptr<ParkedThread>> threads;
  for (const Case& c : cases) {
    threads.push_back(std::make_unique<ParkedThread>(c.name, c.blocks_signals));
  }

  const QTemporaryDir folder;
  QFile file(folder.path() + "/dump.txt");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The dump goes to the bare descriptor, and the file is read only after it has been closed.
  ASSERT_TRUE(dump_all_threads(file.handle()));
  file.close();
  const QString dump = QString::fromUtf8(test::read_file(file.fileName()));

  // The main thread's name depends on how the binary is called, so it is asked for instead of
  // written down.
  char own_name[32] = {};
  pthread_getname_np(pthread_self(), own_name, sizeof own_name);
  const QStringList own = line_after_header(dump, gettid(), own_name).split('|');
  ASSERT_EQ(own.size(), 2) << dump.toStdString();
  EXPECT_EQ(own[0], " [current]");
  EXPECT_TRUE(is_stack_line(own[1])) << own[1].toStdString();

  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const QStringList after = line_after_header(dump, threads[i]->tid(), cases[i].name).split('|');
    ASSERT_EQ(after.size(), 2) << dump.toStdString();
    EXPECT_EQ(after[0], "");
    if (cases[i].blocks_signals) {
      // A thread that blocks the signal cannot report its own stack. The dump has to say so and go
      // on, not wait for an answer that does not come.
      EXPECT_EQ(after[1], "  (blocks the dump signal)");
    } else {
      EXPECT_TRUE(is_stack_line(after[1])) << after[1].toStdString();
    }
  }
  // The parked thread's stack shows where it waits.
  EXPECT_TRUE(dump.contains("pthread_cond_wait")) << dump.toStdString();
}

QStringList dump_files(const QString& folder) {
  return QDir(folder).entryList({"*.txt"}, QDir::Files, QDir::Name);
}

class FaultDumpWatcherTest : public ::testing::Test {
protected:
  void SetUp() override { ::testing::internal::CaptureStdout(); }
  void TearDown() override {
    // gtest allows one capture of stdout at a time, so each must be ended exactly once: here,
    // unless the test has already read it.
    if (!stdout_read_) ::testing::internal::GetCapturedStdout();
  }
  std::string captured_stdout() {
    stdout_read_ = true;
    return ::testing::internal::GetCapturedStdout();
  }

  QTemporaryDir folder_;
  bool stdout_read_ = false;
};

TEST_F(FaultDumpWatcherTest, EachMarkerGivesOneDumpNamedAfterItsTime) {
  const ParkedThread parked("dump-parked", false);
  FaultDumpWatcher watcher(folder_.path(), WATCH_INTERVAL);
  const QString marker = folder_.path() + "/" + DUMP_SIGNAL;
  EXPECT_EQ(watcher.marker_path(), marker);
  watcher.start();

  ASSERT_TRUE(test::write_file(marker, {}));
  // The marker's disappearance is taken as the sign that the dump is complete, so the watcher must
  // delete it after writing the file, not before.
  ASSERT_TRUE(wait_until([&] { return !QFile::exists(marker); }));
  const QStringList first = dump_files(folder_.path());
  ASSERT_EQ(first.size(), 1);
  // The base name is the time in seconds: 1700000000.txt gives 1700000000. Five seconds of
  // difference allow for a slow machine.
  const qint64 first_time = QFileInfo(first[0]).baseName().toLongLong();
  EXPECT_LE(std::abs(first_time - std::time(nullptr)), 5);
  const QString dump = QString::fromUtf8(test::read_file(folder_.path() + "/" + first[0]));
  EXPECT_TRUE(dump.contains(QString("Thread %1 (dump-parked)\n").arg(parked.tid())));
  // The watcher's own thread makes the dump, so that one carries the mark and not the test's main
  // thread.
  EXPECT_TRUE(dump.contains(QRegularExpression(R"(Thread \d+ \(fault-watcher\) \[current\])")));

  // Names are whole seconds: a second request in the same second would reuse the name.
  ASSERT_TRUE(wait_until([&] { return std::time(nullptr) > first_time; }));
  ASSERT_TRUE(test::write_file(marker, {}));
  ASSERT_TRUE(wait_until([&] { return !QFile::exists(marker); }));
  const QStringList both = dump_files(folder_.path());
  ASSERT_EQ(both.size(), 2);
  const QString second = both[0] == first[0] ? both[1] : both[0];
  EXPECT_GT(QFileInfo(second).baseName().toLongLong(), first_time);
  watcher.stop();

  const std::string out = captured_stdout();
  const std::string prefix = folder_.path().toStdString() + "/";
  EXPECT_NE(out.find("Watching for " + marker.toStdString() + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dumped to " + prefix + first[0].toStdString() + "\n"), std::string::npos);
  EXPECT_NE(out.find("dumped to " + prefix + second.toStdString() + "\n"), std::string::npos);
}

TEST(FaultDumpWatcher, ReportsADumpThatCouldNotBeWrittenAndStillDeletesTheMarker) {
  struct Case {
    const char* what;
    // Puts something in the way of the dump file named `path`.
    std::function<bool(const QString& path)> block;
    const char* reason;
  };
  const Case cases[] = {
      {"the file cannot be created", [](const QString& path) { return QDir().mkdir(path); },
       "Is a directory"},
      // The file opens but takes no byte: a full disk.
      {"the file cannot be written",
       [](const QString& path) { return QFile::link("/dev/full", path); },
       "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QTemporaryDir folder;
    // In the way of every name the dump could get in the next minute.
    const std::time_t now = std::time(nullptr);
    // Blocks 61 names, from one second ago to 59 seconds ahead. That outlasts DEADLINE, so the
    // watcher cannot reach a free name however late it gets to work.
    for (std::time_t t = now - 1; t < now + 60; ++t) {
      ASSERT_TRUE(c.block(folder.path() + "/" + QString::number(t) + ".txt"));
    }
    ::testing::internal::CaptureStdout();
    FaultDumpWatcher watcher(folder.path(), WATCH_INTERVAL);
    const QString marker = folder.path() + "/" + DUMP_SIGNAL;
    // The marker is there before the watcher starts, so one left from earlier has to be served as
    // well.
    ASSERT_TRUE(test::write_file(marker, {}));
    watcher.start();
    const bool deleted = wait_until([&] { return !QFile::exists(marker); });
    watcher.stop();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Checked only now: leaving the test before the capture has ended would break the next capture
    // of stdout.
    ASSERT_TRUE(deleted);
    const QRegularExpression failed(
        "^failed to dump to " + QRegularExpression::escape(folder.path()) + R"(/(\d+)\.txt: )" +
            QRegularExpression::escape(c.reason) + "$",
        QRegularExpression::MultilineOption);
    const auto match = failed.match(QString::fromStdString(out));
    ASSERT_TRUE(match.hasMatch()) << out;
    EXPECT_GE(match.captured(1).toLongLong(), now - 1);
    // The failure text says "dump to", so it does not match this search for the success text.
    EXPECT_EQ(out.find("dumped to"), std::string::npos) << out;
    // The filters leave out what the test itself put there, folders in one case and links in the
    // other; what remained would be a dump file left behind.
    EXPECT_TRUE(QDir(folder.path()).entryList({"*.txt"}, QDir::Files | QDir::NoSymLinks).isEmpty());
  }
}

TEST_F(FaultDumpWatcherTest, StopsPromptlyDespiteTheDefaultInterval) {
  FaultDumpWatcher watcher(folder_.path());
  watcher.start();
  watcher.stop();  // would hang the test for RETRY_CHECK_SECS if it slept through the request
  EXPECT_NE(captured_stdout().find("Watching for"), std::string::npos);
}

// Writes through a null pointer the optimiser cannot see coming.
void write_through_null() {
  static volatile std::uintptr_t zero = 0;
  *reinterpret_cast<volatile int*>(zero) = 1;
}

// Runs in the death-test child: logging, the fault handler, a parked thread, then the fault.
[[noreturn]] void crash_with_fault_handler(const QString& folder,
                                           const std::function<void()>& crash) {
  // These deaths are expected, so no core files should pile up.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  LogConfig config;
  config.folder = folder;
  setup_log(config);
  setup_fault_handler(folder);
  // Started before the crash, so that the dump has a second thread to show.
  const ParkedThread parked("crash-parked", false);
  crash();
  // Reached only if the crash returns. The child then exits normally, and the parent's check for a
  // death by signal fails.
  std::_Exit(0);
}

TEST(FatalSignal, StacksOfAllThreadsReachTheOthersLog) {
  struct Case {
    const char* name;
    int signal;
    std::function<void()> crash;
  };
  const Case cases[] = {
      {"SIGSEGV", SIGSEGV, write_through_null},  {"SIGABRT", SIGABRT, [] { std::abort(); }},
      {"SIGBUS", SIGBUS, [] { raise(SIGBUS); }}, {"SIGFPE", SIGFPE, [] { raise(SIGFPE); }},
      {"SIGILL", SIGILL, [] { raise(SIGILL); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QTemporaryDir folder;
    // The child has to die of the signal itself, so a handler that writes the stacks and then
    // exits on its own would not pass. The empty pattern accepts any stderr output.
    EXPECT_EXIT(crash_with_fault_handler(folder.path(), c.crash),
                ::testing::KilledBySignal(c.signal), "");
    // Read after the child is dead, so the stacks must have reached the file before the signal
    // took effect, not just a buffer.
    const QString log = QString::fromUtf8(test::read_file(others_log_path(folder.path())));
    // Date and time, level and logger name open every line of the dump, so the patterns below
    // repeat this prefix for each line they expect.
    const QString line_start = R"(^\S+ \S+ - ERROR - stderr\.- )";
    const QString title =
        line_start + QString("Fatal signal %1 \\(%2\\)").arg(c.name).arg(c.signal);
    const QRegularExpression::PatternOption multiline = QRegularExpression::MultilineOption;
    EXPECT_TRUE(log.contains(QRegularExpression(title, multiline))) << log.toStdString();
    EXPECT_TRUE(log.contains(
        QRegularExpression(line_start + R"(Thread \d+ \(.*\) \[current\]$)", multiline)));
    // The parked thread's header followed by its first frame.
    EXPECT_TRUE(log.contains(QRegularExpression(
        line_start + R"(Thread \d+ \(crash-parked\)\n)" + line_start + R"(.*\[0x[0-9a-f]+\]$)",
        multiline)))
        << log.toStdString();
  }
}

}  // namespace
}  // namespace corvexa
