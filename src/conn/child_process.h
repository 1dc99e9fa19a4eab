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
// POSIX: posix_spawn, its own process group, output in memfd files.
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
