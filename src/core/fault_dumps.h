#pragma once
// Stack dumps of every thread of the process, for the hangs and crashes that
// leave nothing useful in the log otherwise.
//
// A fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) writes the stacks
// to the error stream, which the pipe logger carries into the others log, and
// the process then dies of the same signal. A running process dumps on request:
// creating the marker file DUMP_SIGNAL in the logs folder makes the watcher
// write "<unix seconds>.txt" there and delete the marker.
//
// Stacks are symbolised with backtrace_symbols_fd, so functions of the
// executable itself only get names when it is linked with -rdynamic.

#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace corvexa {

inline constexpr const char* DUMP_SIGNAL = "dump.now";
inline constexpr int RETRY_CHECK_SECS = 10;

// Installs the fatal-signal handler and starts the watcher on the logs folder
// (the given one, or get_logs_dir()). Meant to be called once, after
// setup_log(); later calls change nothing.
void setup_fault_handler();
void setup_fault_handler(const QString& folder);

// The fatal-signal half alone. Idempotent.
void install_fatal_signal_handler();

// Writes a header and the stack of every thread of the process into fd, the
// calling thread's first. A thread that blocks the dump signal, or does not
// answer within half a second, is listed without its stack. Returns false when
// another dump kept the dumper busy for too long.
bool dump_all_threads(int fd);

class FaultDumpWatcher {
public:
  static constexpr std::chrono::seconds DEFAULT_INTERVAL{RETRY_CHECK_SECS};

  explicit FaultDumpWatcher(const QString& folder,
                            std::chrono::milliseconds interval = DEFAULT_INTERVAL);
  ~FaultDumpWatcher();
  FaultDumpWatcher(const FaultDumpWatcher&) = delete;
  FaultDumpWatcher& operator=(const FaultDumpWatcher&) = delete;

  // Starts the watching thread, which announces the marker path on standard
  // output. Each dump prints "dumped to <file>" there once all of it is in
  // the file, or "failed to dump to <file>: <reason>" (the file could not be
  // created, a write or the flush to disk failed, another dump kept the
  // dumper busy).
  void start();
  void stop();

  QString marker_path() const;

private:
  void run();
  void check_marker() const;

  const std::string folder_;
  const std::string marker_;
  const std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace corvexa
