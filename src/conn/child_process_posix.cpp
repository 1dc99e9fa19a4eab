#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "conn/child_process.h"

extern char** environ;

namespace corvexa::conn {

namespace {

// The child's standard streams are set up with dup2 onto 0, 1 and 2, so none
// of our descriptors may be one of those (a console started with a closed
// standard input would otherwise hand out 0 for the first memory file).
int above_standard_streams(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int error = errno;
  ::close(fd);
  if (moved < 0) throw std::runtime_error(std::string("fcntl: ") + std::strerror(error));
  return moved;
}

int memory_file(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("memfd_create: ") + std::strerror(errno));
  return above_standard_streams(fd);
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

// Everything the child needs between fork and exec, prepared beforehand:
// after fork only async-signal-safe calls are allowed (another thread may
// have held the allocator's lock at the moment of the fork).
struct ForkPlan {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  int input_fd = -1;  // -1: the null device
  int output_fd = -1;
  int error_fd = -1;
  int report_fd = -1;  // write end of the pipe that carries an exec failure
  pid_t parent = 0;
  int highest_fd = 0;  // for closing descriptors where close_range is missing
};

[[noreturn]] void fail_in_child(const ForkPlan& plan, int error) {
  ssize_t ignored = ::write(plan.report_fd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

void close_from(int first, int last, int highest_fd) {
  if (first > last) return;
#ifdef __linux__
  if (::close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0) == 0) return;
#endif
  for (int fd = first; fd <= last && fd <= highest_fd; ++fd) ::close(fd);
}

[[noreturn]] void run_child(const ForkPlan& plan) {
#ifdef __linux__
  // SIGKILL when the spawner thread ends, which is when the console ends.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail_in_child(plan, errno);
  // The console may have ended between fork and prctl; then nobody would
  // send the signal any more.
  if (::getppid() != plan.parent) ::_exit(127);
#endif
  // Its own process group keeps a terminal's Ctrl+C from cutting tunnels
  // before the close sequence.
  if (::setpgid(0, 0) != 0) fail_in_child(plan, errno);
  // Default dispositions, so SIGTERM ends it whatever the console installed.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (const int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGQUIT, SIGUSR1, SIGUSR2})
    ::sigaction(sig, &default_action, nullptr);

  int input = plan.input_fd;
  if (input < 0) {
    input = ::open("/dev/null", O_RDONLY);
    if (input < 0) fail_in_child(plan, errno);
  }
  if (input != 0 && ::dup2(input, 0) < 0) fail_in_child(plan, errno);
  if (::dup2(plan.output_fd, 1) < 0 || ::dup2(plan.error_fd, 2) < 0) fail_in_child(plan, errno);
  // Only the three streams go to the program, whatever a library of ours
  // opened without close-on-exec.
  close_from(3, plan.report_fd - 1, plan.highest_fd);
  close_from(plan.report_fd + 1, INT32_MAX, plan.highest_fd);

  // Pool threads may block signals; the program starts with a clean mask.
  sigset_t empty;
  sigemptyset(&empty);
  ::sigprocmask(SIG_SETMASK, &empty, nullptr);
  ::execve(plan.program, plan.argv, plan.envp);
  fail_in_child(plan, errno);
}

// Forks on the spawner thread, waits until the program runs and returns its
// pid; throws when the fork or the exec failed.
pid_t fork_and_exec(ForkPlan plan, const QString& program) {
  int report[2] = {-1, -1};
  if (::pipe2(report, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  report[0] = above_standard_streams(report[0]);
  report[1] = above_standard_streams(report[1]);
  plan.report_fd = report[1];
  plan.parent = ::getpid();
  rlimit limit{};
  plan.highest_fd = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                        ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20))
                        : 1 << 16;

  const pid_t pid = ::fork();
  if (pid == 0) run_child(plan);
  const int fork_error = errno;
  close_fd(report[1]);
  if (pid < 0) {
    close_fd(report[0]);
    throw std::runtime_error(QStringLiteral("Cannot start %1: %2")
                                 .arg(program, QString::fromLocal8Bit(std::strerror(fork_error)))
                                 .toStdString());
  }
  // The report pipe closes on exec: no bytes mean the program runs.
  int child_error = 0;
  ssize_t count;
  do {
    count = ::read(report[0], &child_error, sizeof child_error);
  } while (count < 0 && errno == EINTR);
  close_fd(report[0]);
  if (count == static_cast<ssize_t>(sizeof child_error)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    throw std::runtime_error(QStringLiteral("Cannot start %1: %2")
                                 .arg(program, QString::fromLocal8Bit(std::strerror(child_error)))
                                 .toStdString());
  }
  return pid;
}

// The one thread that forks every child. PR_SET_PDEATHSIG fires when the
// thread that forked the child ends, not the process, so the children must
// come from a thread that ends only with the process: this one is never
// stopped, and the object is never destroyed (its thread still waits on it
// while static objects are torn down at exit).
class Spawner {
public:
  static Spawner& instance() {
    static Spawner* const spawner = new Spawner();
    return *spawner;
  }

  pid_t spawn(std::function<pid_t()> start) {
    std::packaged_task<pid_t()> task(std::move(start));
    std::future<pid_t> result = task.get_future();
    {
      const std::scoped_lock guard(lock_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return result.get();
  }

private:
  Spawner() {
    std::thread([this] { run(); }).detach();
  }

  [[noreturn]] void run() {
    // Signals for the process go to other threads; the children reset their
    // mask before exec anyway.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
#ifdef __linux__
    pthread_setname_np(pthread_self(), "child-spawner");
#endif
    for (;;) {
      std::packaged_task<pid_t()> task;
      {
        std::unique_lock guard(lock_);
        wake_.wait(guard, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<pid_t()>> tasks_;
};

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
  if (options.capture_input) {
    if (::pipe2(input, O_CLOEXEC) != 0)
      throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    input[0] = above_standard_streams(input[0]);
    input[1] = above_standard_streams(input[1]);
  }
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

  ForkPlan plan;
  plan.program = argv[0];
  plan.argv = argv.data();
  plan.envp = environ;
  plan.input_fd = input[0];
  plan.output_fd = handles->out_fd;
  plan.error_fd = handles->err_fd;
  try {
    handles->pid =
        Spawner::instance().spawn([plan, &program] { return fork_and_exec(plan, program); });
  } catch (...) {
    close_fd(input[0]);
    throw;
  }
  close_fd(input[0]);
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
