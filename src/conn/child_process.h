#pragma once
// One child process (an SSH client, the key agent, a terminal) started from
// an argument list, never through a shell, with its output kept in memory
// files so a chatty client (-v) can never block on a full pipe while nobody
// reads.
//
// Threads: a ChildProcess is a plain handle, not a QObject, so it belongs to
// no thread: the worker that opens a tunnel hands it to the connection record,
// and the maintenance pass, a disconnection or close_all may query or end it
// from any thread later. Every member is guarded by the object's own mutex.
//
// No child outlives the console. POSIX: every child is forked by one spawner
// thread that lives as long as the process (never by the calling thread,
// which may be a pool thread that expires), in its own process group, with
// only its three standard streams open; on Linux the child asks for SIGKILL
// when its parent goes (PR_SET_PDEATHSIG, which follows the thread that
// forked it, hence the one long-lived spawner), so a console ended by
// kill -9 or a crash takes its tunnels along.
// Windows: CreateProcessW with a hidden window, output in temporary files.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace corvexa::conn {

struct ChildProcessOptions {
  // A pipe to the process's standard input (write_input_and_close); without
  // it the input is the null device.
  bool capture_input = false;
};

class ChildProcess {
public:
  // Throws std::runtime_error naming the program when it cannot be started.
  // Blocks the caller until the program runs (or failed to), which is
  // about as long as a fork and an exec.
  static std::shared_ptr<ChildProcess> start(const QString& program, const QStringList& arguments,
                                             ChildProcessOptions options = {});
  // Ends the process (terminate()) when it is still running.
  ~ChildProcess();

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  qint64 pid() const;
  bool running();
  // True when the process ended within the time.
  bool wait_for_exit(std::chrono::milliseconds timeout);
  // Exit code (POSIX: 128 + signal for a killed process); none while running.
  std::optional<int> exit_code();
  QByteArray standard_output();
  QByteArray standard_error();
  // Writes the bytes (possibly none) to the standard input and closes it.
  // False without an input pipe, after an earlier close, or when the process
  // stopped reading.
  bool write_input_and_close(const QByteArray& bytes);
  // POSIX: SIGTERM, then SIGKILL after the grace time. Windows: the process
  // is ended at once. Reaps it; false when it could not be ended.
  bool terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

private:
  struct Handles;
  explicit ChildProcess(std::unique_ptr<Handles> handles);
  bool reap_locked(bool block);

  std::mutex lock_;
  std::unique_ptr<Handles> handles_;
  std::optional<int> exit_code_;
};

}  // namespace corvexa::conn
