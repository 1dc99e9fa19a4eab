#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "conn/child_process.h"

extern char** environ;

namespace corvexa::conn {

namespace {

int memory_file(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("memfd_create: ") + std::strerror(errno));
  return fd;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

QByteArray read_all(int fd) {
  QByteArray bytes;
  char buffer[4096];
  off_t offset = 0;
  for (;;) {
    const ssize_t count = ::pread(fd, buffer, sizeof buffer, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    bytes.append(buffer, count);
    offset += count;
  }
  return bytes;
}

}  // namespace

struct ChildProcess::Handles {
  pid_t pid = -1;
  int out_fd = -1;
  int err_fd = -1;
  int in_fd = -1;  // our end of the input pipe, -1 when none or closed

  ~Handles() {
    close_fd(out_fd);
    close_fd(err_fd);
    close_fd(in_fd);
  }
};

std::shared_ptr<ChildProcess> ChildProcess::start(const QString& program,
                                                  const QStringList& arguments,
                                                  ChildProcessOptions options) {
  auto handles = std::make_unique<Handles>();
  handles->out_fd = memory_file("child-stdout");
  handles->err_fd = memory_file("child-stderr");
  int input[2] = {-1, -1};
  if (options.capture_input && ::pipe2(input, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  handles->in_fd = input[1];

  // Arguments go to the program as they are, never through a shell, so a key
  // path with blanks or shell characters stays one argument.
  std::vector<QByteArray> storage;
  storage.reserve(arguments.size() + 1);
  storage.push_back(program.toLocal8Bit());
  for (const QString& argument : arguments) storage.push_back(argument.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& bytes : storage) argv.push_back(bytes.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input[0] >= 0)
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, handles->out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, handles->err_fd, 2);

  // Pool threads may block signals; the child must start with a clean mask
  // and default dispositions so SIGTERM ends it. Its own process group keeps
  // a terminal's Ctrl+C from cutting tunnels before the close sequence.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&attributes, &empty);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  const int failure =
      posix_spawn(&handles->pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close_fd(input[0]);
  if (failure != 0) {
    throw std::runtime_error(QStringLiteral("Cannot start %1: %2")
                                 .arg(program, QString::fromLocal8Bit(std::strerror(failure)))
                                 .toStdString());
  }
  return std::shared_ptr<ChildProcess>(new ChildProcess(std::move(handles)));
}

// Here, where Handles is complete, so the unique_ptr can delete it.
ChildProcess::ChildProcess(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

ChildProcess::~ChildProcess() { terminate(); }

qint64 ChildProcess::pid() const { return handles_->pid; }

bool ChildProcess::reap_locked(bool block) {
  if (exit_code_) return true;
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(handles_->pid, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return false;
  if (result < 0) {
    // Someone else reaped it; it is gone all the same.
    exit_code_ = -1;
    return true;
  }
  exit_code_ =
      WIFEXITED(status) ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1);
  return true;
}

QByteArray ChildProcess::standard_output() { return read_all(handles_->out_fd); }
QByteArray ChildProcess::standard_error() { return read_all(handles_->err_fd); }

bool ChildProcess::write_input_and_close(const QByteArray& bytes) {
  std::lock_guard guard(lock_);
  if (handles_->in_fd < 0) return false;
  // SIGPIPE would end the console when the child already closed its input;
  // MSG_NOSIGNAL is for sockets only, so the signal is held for the write.
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  bool written = true;
  qsizetype offset = 0;
  while (offset < bytes.size()) {
    const ssize_t count =
        ::write(handles_->in_fd, bytes.constData() + offset, bytes.size() - offset);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      written = false;
      break;
    }
    offset += count;
  }
  close_fd(handles_->in_fd);
  // Drop a SIGPIPE raised by the write before the old mask comes back.
  timespec no_wait{0, 0};
  while (sigtimedwait(&pipe_signal, nullptr, &no_wait) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written;
}

bool ChildProcess::terminate(std::chrono::milliseconds grace) {
  {
    std::lock_guard guard(lock_);
    if (reap_locked(false)) return true;
    ::kill(handles_->pid, SIGTERM);
  }
  if (wait_for_exit(grace)) return true;
  std::lock_guard guard(lock_);
  if (reap_locked(false)) return true;
  if (::kill(handles_->pid, SIGKILL) != 0) return false;
  return reap_locked(true);
}

}  // namespace corvexa::conn
