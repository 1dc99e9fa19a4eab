#include "core/fault_dumps.h"

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

#include "core/settings.h"

namespace corvexa {

namespace {

// Everything up to the watcher also runs inside signal handlers, often in a
// process that is already broken, so it keeps to async-signal-safe calls: no
// allocation, no stdio, no locks, only bounded waits.

constexpr int MAX_FRAMES = 128;
constexpr int MAX_THREADS = 1024;
constexpr int ANSWER_TIMEOUT_MS = 500;
constexpr int BUSY_TIMEOUT_MS = 2000;
constexpr int WRITE_TIMEOUT_MS = 1000;
constexpr int PIPE_DRAIN_TIMEOUT_MS = 1000;
constexpr int PIPE_SETTLE_MS = 100;
constexpr int DUMP_SIGNAL_OFFSET = 7;  // above SIGRTMIN; nothing we link uses real-time signals

struct FatalSignal {
  int number;
  const char* name;
};
constexpr FatalSignal FATAL_SIGNALS[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},
    {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},
};

std::atomic<int> dump_signal{0};
std::atomic<pid_t> asked_thread{0};  // the thread asked for its stack; negated while it writes
std::atomic<int> answer_fd{-1};
std::atomic_flag dumper_busy = ATOMIC_FLAG_INIT;

alignas(16) char alternate_stack[128 * 1024];

void sleep_ms(int ms) {
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// A non-blocking descriptor (the pipe, while crashing) gets a bounded wait
// instead of an endless one.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    pollfd ready{fd, POLLOUT, 0};
    if (written < 0 && errno == EAGAIN && poll(&ready, 1, WRITE_TIMEOUT_MS) > 0) continue;
    return false;
  }
  return true;
}

void write_text(int fd, const char* text) { write_all(fd, text, strlen(text)); }

// A fixed-size line builder, since snprintf may allocate.
class Line {
public:
  Line& add(const char* text) {
    while (*text && size_ < sizeof data_ - 1) data_[size_++] = *text++;
    data_[size_] = '\0';
    return *this;
  }
  Line& add_number(long number) {
    char digits[24];
    int count = 0;
    unsigned long rest = number < 0 ? 0UL - static_cast<unsigned long>(number) : number;
    do {
      digits[count++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    if (number < 0) digits[count++] = '-';
    char reversed[24];
    for (int i = 0; i < count; ++i) reversed[i] = digits[count - 1 - i];
    reversed[count] = '\0';
    return add(reversed);
  }
  const char* c_str() const { return data_; }
  void write_to(int fd) const { write_all(fd, data_, size_); }

private:
  char data_[512] = {};
  size_t size_ = 0;
};

ssize_t read_small_file(const char* path, char* buffer, size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t total = 0;
  for (ssize_t got; static_cast<size_t>(total) < size - 1; total += got) {
    got = ::read(fd, buffer + total, size - 1 - static_cast<size_t>(total));
    if (got < 0 && errno == EINTR) {
      got = 0;
    } else if (got <= 0) {
      break;
    }
  }
  ::close(fd);
  buffer[total] = '\0';
  return total;
}

Line task_file(pid_t tid, const char* name) {
  Line path;
  path.add("/proc/self/task/").add_number(tid).add("/").add(name);
  return path;
}

void thread_name(pid_t tid, char* name, size_t size) {
  if (read_small_file(task_file(tid, "comm").c_str(), name, size) <= 0) {
    name[0] = '?';
    name[1] = '\0';
  }
  name[strcspn(name, "\n")] = '\0';
}

// A thread that blocks the dump signal (the pipe reader does) would never
// answer; asking it would only cost the timeout.
bool blocks_dump_signal(pid_t tid) {
  char status[4096];
  if (read_small_file(task_file(tid, "status").c_str(), status, sizeof status) <= 0) return false;
  const char* field = strstr(status, "SigBlk:");
  if (!field) return false;
  uint64_t mask = 0;
  for (field += strlen("SigBlk:"); *field == '\t' || *field == ' '; ++field) {
  }
  for (; isxdigit(static_cast<unsigned char>(*field)); ++field) {
    const char c = *field;
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    mask = (mask << 4) | static_cast<uint64_t>(digit);
  }
  return (mask >> (dump_signal.load() - 1)) & 1U;
}

pid_t parse_tid(const char* name) {
  pid_t tid = 0;
  for (; *name; ++name) {
    if (*name < '0' || *name > '9') return 0;
    tid = tid * 10 + (*name - '0');
  }
  return tid;
}

int list_threads(pid_t* tids, int capacity) {
  const int fd = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  alignas(dirent64) char buffer[4096];
  int count = 0;
  for (ssize_t got; (got = getdents64(fd, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const pid_t tid = parse_tid(entry->d_name);
      if (tid > 0 && count < capacity) tids[count++] = tid;
    }
  }
  ::close(fd);
  return count;
}

void write_header(int fd, pid_t tid, const char* suffix) {
  char name[32];
  thread_name(tid, name, sizeof name);
  Line header;
  header.add("Thread ").add_number(tid).add(" (").add(name).add(")").add(suffix).add("\n");
  header.write_to(fd);
}

void write_stack(int fd) {
  void* frames[MAX_FRAMES];
  const int count = backtrace(frames, MAX_FRAMES);
  backtrace_symbols_fd(frames, count, fd);
}

// Runs in the thread being dumped. The exchange makes sure only the thread
// actually asked writes, and only while the dumper still waits for it: a late
// answer after a timeout must not end up in the middle of another stack.
void on_dump_signal(int) {
  const int saved_errno = errno;
  const pid_t self = gettid();
  pid_t expected = self;
  if (asked_thread.compare_exchange_strong(expected, -self)) {
    write_stack(answer_fd.load());
    asked_thread.store(0);
  }
  errno = saved_errno;
}

bool wait_for_answer(int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; ++waited) {
    if (asked_thread.load() == 0) return true;
    sleep_ms(1);
  }
  return asked_thread.load() == 0;
}

void dump_other_thread(int fd, pid_t tid) {
  write_header(fd, tid, "");
  if (blocks_dump_signal(tid)) {
    write_text(fd, "  (blocks the dump signal)\n");
    return;
  }
  answer_fd.store(fd);
  asked_thread.store(tid);
  if (tgkill(getpid(), tid, dump_signal.load()) != 0) {
    asked_thread.store(0);
    write_text(fd, "  (ended meanwhile)\n");
    return;
  }
  if (wait_for_answer(ANSWER_TIMEOUT_MS)) return;
  pid_t expected = tid;
  if (asked_thread.compare_exchange_strong(expected, 0)) {
    write_text(fd, "  (did not answer)\n");
    return;
  }
  // It started writing just as the wait ran out; let it finish rather than
  // mix its stack into the next one.
  if (!wait_for_answer(ANSWER_TIMEOUT_MS * 4)) asked_thread.store(0);
}

void dump_threads(int fd) {
  const pid_t self = gettid();
  write_header(fd, self, " [current]");
  write_stack(fd);
  pid_t tids[MAX_THREADS];
  const int count = list_threads(tids, MAX_THREADS);
  for (int i = 0; i < count; ++i) {
    if (tids[i] == self) continue;
    write_text(fd, "\n");
    dump_other_thread(fd, tids[i]);
  }
}

bool acquire_dumper(int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; ++waited) {
    if (!dumper_busy.test_and_set()) return true;
    sleep_ms(1);
  }
  return false;
}

const char* signal_name(int number) {
  for (const FatalSignal& fatal : FATAL_SIGNALS) {
    if (fatal.number == number) return fatal.name;
  }
  return "signal";
}

bool is_pipe(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

// The stacks are only useful once the pipe reader has put them in the file.
void wait_for_pipe_drain(int fd) {
  for (int waited = 0; waited < PIPE_DRAIN_TIMEOUT_MS; waited += 10) {
    int queued = 0;
    if (ioctl(fd, FIONREAD, &queued) != 0 || queued == 0) break;
    sleep_ms(10);
  }
  sleep_ms(PIPE_SETTLE_MS);  // the reader still writes out the last piece it took
}

void on_fatal_signal(int number) {
  const int fd = STDERR_FILENO;
  const bool to_pipe = is_pipe(fd);
  // A full pipe must not hang a dying process, as it would if the pipe reader
  // itself crashed. Never done to a terminal: its shell would inherit the flag.
  if (to_pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  Line title;
  title.add("Fatal signal ").add(signal_name(number)).add(" (").add_number(number).add(")");
  title.add(", stacks of all threads follow\n").write_to(fd);
  acquire_dumper(BUSY_TIMEOUT_MS);  // a stuck request dump must not stop this one
  dump_threads(fd);
  if (to_pipe) wait_for_pipe_drain(fd);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(number, &fallback, nullptr);
  raise(number);
}

// Only the calling thread gets it (alternate stacks are per thread), which
// lets a stack overflow in the main thread still be reported.
void use_alternate_stack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
}

void install_dump_signal_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The first backtrace() loads libgcc_s, which allocates; that must not
    // happen for the first time inside a signal handler.
    void* frame[1];
    backtrace(frame, 1);
    dump_signal.store(SIGRTMIN + DUMP_SIGNAL_OFFSET);
    struct sigaction action {};
    action.sa_handler = on_dump_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_ONSTACK;
    sigaction(dump_signal.load(), &action, nullptr);
  });
}

std::string error_text(int error) { return std::generic_category().message(error); }

class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  // The result of close(), which is where some file systems report a failed write.
  int close() { return ::close(std::exchange(fd_, -1)); }

private:
  int fd_;
};

// Copies what `from` holds into `to`; the failure's text, or empty.
std::string copy_checked(int from, int to) {
  char buffer[64 * 1024];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(from, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return error_text(errno);
    if (got == 0) return {};
    if (!write_all(to, buffer, static_cast<size_t>(got))) return error_text(errno);
    at += got;
  }
}

// The stacks are collected in memory first: the threads write their own from
// the dump signal's handler, where backtrace_symbols_fd reports no failure, so
// only a copy made afterwards can tell whether the file got all of it.
std::string write_dump(const std::string& path) {
  const Descriptor memory(memfd_create("fault-dump", MFD_CLOEXEC));
  if (memory.get() < 0) return error_text(errno);
  dprintf(memory.get(), "Stacks of all threads of process %d\n\n", static_cast<int>(getpid()));
  if (!dump_all_threads(memory.get())) return "dumper busy";
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file.get() < 0) return error_text(errno);
  if (std::string failure = copy_checked(memory.get(), file.get()); !failure.empty())
    return failure;
  if (::fsync(file.get()) != 0 && errno != EINVAL && errno != EROFS) return error_text(errno);
  if (file.close() != 0) return error_text(errno);
  return {};
}

void print_line(const std::string& text) {
  std::fputs((text + '\n').c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

void setup_fault_handler() { setup_fault_handler(get_logs_dir()); }

void setup_fault_handler(const QString& folder) {
  install_fatal_signal_handler();
  static std::once_flag once;
  std::call_once(once, [&folder] {
    // A daemon: it watches for as long as the process lives.
    static FaultDumpWatcher* watcher = new FaultDumpWatcher(folder);
    watcher->start();
  });
}

void install_fatal_signal_handler() {
  install_dump_signal_handler();
  static std::once_flag once;
  std::call_once(once, [] {
    use_alternate_stack();
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    // A fault inside the handler, and the re-raise at its end, get the default
    // action straight away.
    action.sa_flags = SA_NODEFER | SA_RESETHAND | SA_ONSTACK;
    for (const FatalSignal& fatal : FATAL_SIGNALS) sigaction(fatal.number, &action, nullptr);
  });
}

bool dump_all_threads(int fd) {
  install_dump_signal_handler();
  if (!acquire_dumper(BUSY_TIMEOUT_MS)) return false;
  dump_threads(fd);
  dumper_busy.clear();
  return true;
}

FaultDumpWatcher::FaultDumpWatcher(const QString& folder, std::chrono::milliseconds interval)
    : folder_(QFile::encodeName(folder).toStdString()),
      marker_(folder_ + '/' + DUMP_SIGNAL),
      interval_(interval) {}

FaultDumpWatcher::~FaultDumpWatcher() { stop(); }

QString FaultDumpWatcher::marker_path() const { return QFile::decodeName(marker_.c_str()); }

void FaultDumpWatcher::start() {
  if (thread_.joinable()) return;
  install_dump_signal_handler();
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

void FaultDumpWatcher::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FaultDumpWatcher::run() {
  pthread_setname_np(pthread_self(), "fault-watcher");
  print_line("Watching for " + marker_);
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    check_marker();
    lock.lock();
    wake_.wait_for(lock, interval_, [this] { return stopping_; });
  }
}

void FaultDumpWatcher::check_marker() const {
  if (::access(marker_.c_str(), F_OK) != 0) return;
  const std::string path = folder_ + '/' + std::to_string(std::time(nullptr)) + ".txt";
  const std::string failure = write_dump(path);
  print_line(failure.empty() ? "dumped to " + path : "failed to dump to " + path + ": " + failure);
  // Deleted whatever happened, so one request never turns into a dump every interval.
  std::remove(marker_.c_str());
}

}  // namespace corvexa
