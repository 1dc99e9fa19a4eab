#include "core/stderr_pipe_logger.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvexa {

namespace {

constexpr auto DRAIN_TIMEOUT = std::chrono::seconds(2);
constexpr size_t READ_CHUNK = 4096;

// Fault signals stay deliverable: a crash in this thread must still reach the
// fatal-signal handler instead of killing the process silently.
void block_async_signals() {
  sigset_t set;
  sigfillset(&set);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&set, fault);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

struct StderrPipeLogger::Reader {
  Reader(int read_fd, Sink line_sink) : fd(read_fd), sink(std::move(line_sink)) {}

  void run();
  void pass_on(const QByteArray& line);
  void pass_complete_lines(QByteArray& pending);
  bool wait_until_done();

  const int fd;
  const Sink sink;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

void StderrPipeLogger::Reader::run() {
  block_async_signals();
  pthread_setname_np(pthread_self(), "stderr-pipe");
  QByteArray pending;
  char chunk[READ_CHUNK];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(chunk, got);
    pass_complete_lines(pending);
  }
  pass_on(pending);
  ::close(fd);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_all();
}

void StderrPipeLogger::Reader::pass_on(const QByteArray& line) {
  QByteArray text = line;
  if (text.endsWith('\r')) text.chop(1);
  if (text.isEmpty()) return;
  try {
    sink(text);
  } catch (...) {
    // The reader must outlive a failing sink, or descriptor 2 would block
    // every writer once the pipe fills up.
  }
}

void StderrPipeLogger::Reader::pass_complete_lines(QByteArray& pending) {
  qsizetype start = 0;
  for (qsizetype end; (end = pending.indexOf('\n', start)) >= 0; start = end + 1) {
    pass_on(pending.mid(start, end - start));
  }
  for (; pending.size() - start >= MAX_LINE; start += MAX_LINE) {
    pass_on(pending.mid(start, MAX_LINE));
  }
  pending.remove(0, start);
}

bool StderrPipeLogger::Reader::wait_until_done() {
  std::unique_lock lock(mutex);
  return finished.wait_for(lock, DRAIN_TIMEOUT, [this] { return done; });
}

StderrPipeLogger::StderrPipeLogger(Sink sink) : sink_(std::move(sink)) {}

StderrPipeLogger::~StderrPipeLogger() { stop(); }

bool StderrPipeLogger::start() {
  if (reader_) return true;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  saved_fd_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  auto reader = std::make_shared<Reader>(fds[0], sink_);
  bool started = false;
  if (saved_fd_ >= 0 && ::dup2(fds[1], STDERR_FILENO) >= 0) {
    try {
      std::thread([reader] { reader->run(); }).detach();
      started = true;
    } catch (const std::system_error&) {
      ::dup2(saved_fd_, STDERR_FILENO);
    }
  }
  // From here on descriptor 2 is the only write end, so putting the original
  // back is what lets the reader see the end of the pipe.
  ::close(fds[1]);
  if (!started) {
    ::close(fds[0]);
    if (saved_fd_ >= 0) ::close(saved_fd_);
    saved_fd_ = -1;
    return false;
  }
  reader_ = std::move(reader);
  return true;
}

void StderrPipeLogger::stop() {
  if (!reader_) return;
  ::dup2(saved_fd_, STDERR_FILENO);
  ::close(saved_fd_);
  saved_fd_ = -1;
  reader_->wait_until_done();
  reader_.reset();
}

}  // namespace corvexa
