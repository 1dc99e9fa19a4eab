#pragma once
// Puts the write end of a pipe in place of descriptor 2 and hands every line
// that arrives on it to a sink, from a reader thread of its own. Output that
// never goes through Qt logging (C libraries, child processes, the stack dump
// of a crash) ends in the log this way.
//
// The reader blocks every asynchronous signal: it must keep draining the pipe
// while a stack dump is being written into it, and a thread blocking the dump
// signal is left out of dumps.

#include <QByteArray>
#include <functional>
#include <memory>

namespace corvexa {

class StderrPipeLogger {
public:
  // Called from the reader thread with one line, without its line break.
  using Sink = std::function<void(const QByteArray& line)>;

  // A line longer than this reaches the sink in pieces of this size, so a
  // writer that never sends a line break cannot make the reader grow forever.
  static constexpr qsizetype MAX_LINE = 64 * 1024;

  explicit StderrPipeLogger(Sink sink);
  ~StderrPipeLogger();
  StderrPipeLogger(const StderrPipeLogger&) = delete;
  StderrPipeLogger& operator=(const StderrPipeLogger&) = delete;

  // False (and descriptor 2 untouched) when the pipe or the thread cannot be made.
  bool start();

  // Puts the original descriptor 2 back and waits, for a bounded time, until
  // the reader has passed on everything written before, the last unterminated
  // line included. A child process still holding the write end keeps the
  // reader alive past the wait; it then ends when that child closes it.
  void stop();

  bool is_running() const { return reader_ != nullptr; }

private:
  struct Reader;

  Sink sink_;
  int saved_fd_ = -1;
  std::shared_ptr<Reader> reader_;
};

}  // namespace corvexa
