#include "conn/ssh_tunnel.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace corvexa::conn {

namespace {

Q_LOGGING_CATEGORY(lc_ssh, "app.conn.ssh")

constexpr auto POLL_STEP = std::chrono::milliseconds(10);

QString forward(int local_port, int remote_port) {
  return QStringLiteral("localhost:%1:localhost:%2").arg(local_port).arg(remote_port);
}

QString trimmed_right(const QByteArray& bytes) {
  QString text = QString::fromLocal8Bit(bytes);
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text;
}

int memory_file(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("memfd_create: ") + std::strerror(errno));
  return fd;
}

}  // namespace

std::optional<QString> remote_user_for_role(const QString& user_role) {
  if (user_role == "viewer") return QString(REMOTE_USER_GUEST);
  if (user_role == "operator") return QString(REMOTE_USER_OPER);
  if (user_role == "admin") return QString(REMOTE_USER_ADMIN);
  return std::nullopt;
}

QStringList tunnel_forwards(const QString& user_role, const TunnelPorts& ports) {
  QStringList forwards{forward(ports.guest_api, REMOTE_GUEST_API_PORT),
                       forward(ports.rtsp, REMOTE_RTSP_PORT),
                       forward(ports.mqtt, REMOTE_MQTT_PORT)};
  if (user_role == "operator" || user_role == "admin")
    forwards << forward(ports.oper_api, REMOTE_OPER_API_PORT);
  if (user_role == "admin") forwards << forward(ports.admin_api, REMOTE_ADMIN_API_PORT);
  return forwards;
}

QStringList linux_tunnel_arguments(const SshTunnelParams& params) {
  QStringList arguments{"-NT"};
  for (const QString& text : tunnel_forwards(params.user_role, params.ports))
    arguments << "-L" << text;
  if (params.key_file) arguments << "-i" << *params.key_file;
  arguments << "-o"
            << (params.accept_new_host_key ? QStringLiteral("StrictHostKeyChecking=accept-new")
                                           : QStringLiteral("StrictHostKeyChecking=yes"));
  // ssh looks for ~/.ssh through the passwd entry, not $HOME, so the
  // console's own store is always named.
  if (!params.known_hosts_file.isEmpty())
    arguments << "-o" << QStringLiteral("UserKnownHostsFile=%1").arg(params.known_hosts_file);
  arguments << "-o"
            << "ConnectTimeout=2"
            << "-o"
            << "ExitOnForwardFailure=yes"
            << "-o"
            << "TCPKeepAlive=yes"
            << "-p" << QString::number(params.ssh_port)
            << QStringLiteral("%1@%2").arg(params.account, params.host);
  if (params.trace) arguments << "-v";
  return arguments;
}

QStringList plink_tunnel_arguments(const SshTunnelParams& params) {
  QStringList arguments{"-ssh", "-N", "-T"};
  if (params.trace) arguments << "-v";
  for (const QString& text : tunnel_forwards(params.user_role, params.ports))
    arguments << "-L" << text;
  if (params.key_file && !params.key_file->trimmed().isEmpty())
    arguments << "-i" << *params.key_file;
  else
    arguments << "-agent";
  arguments << "-P" << QString::number(params.ssh_port)
            << QStringLiteral("%1@%2").arg(params.account, params.host);
  return arguments;
}

HostKeyProblem openssh_host_key_problem(const QString& output) {
  // A changed key also ends in "Host key verification failed.", so it is
  // looked for first.
  if (output.contains("REMOTE HOST IDENTIFICATION HAS CHANGED") ||
      output.contains(QRegularExpression("Host key for \\S+ has changed")))
    return HostKeyProblem::CHANGED;
  if (output.contains(QRegularExpression("No \\S+ host key is known for")) ||
      output.contains("Host key verification failed."))
    return HostKeyProblem::UNKNOWN;
  return HostKeyProblem::NONE;
}

HostKeyProblem plink_host_key_problem(const QString& output) {
  if (output.contains(PLINK_QUESTION2, Qt::CaseInsensitive)) return HostKeyProblem::CHANGED;
  if (output.contains(PLINK_QUESTION1, Qt::CaseInsensitive)) return HostKeyProblem::UNKNOWN;
  return HostKeyProblem::NONE;
}

// ------------------------------------------------------------------ ChildProcess

std::shared_ptr<ChildProcess> ChildProcess::start(const QString& program,
                                                  const QStringList& arguments) {
  const int out_fd = memory_file("ssh-stdout");
  int err_fd = -1;
  try {
    err_fd = memory_file("ssh-stderr");
  } catch (...) {
    ::close(out_fd);
    throw;
  }

  // Arguments go to the client as they are, never through a shell, so a key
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
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);

  // Pool threads may block signals; the client must start with a clean mask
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

  pid_t pid = -1;
  const int failure = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failure != 0) {
    ::close(out_fd);
    ::close(err_fd);
    throw std::runtime_error(QStringLiteral("Cannot start %1: %2")
                                 .arg(program, QString::fromLocal8Bit(std::strerror(failure)))
                                 .toStdString());
  }
  return std::shared_ptr<ChildProcess>(new ChildProcess(pid, out_fd, err_fd));
}

ChildProcess::ChildProcess(pid_t pid, int out_fd, int err_fd)
    : pid_(pid), out_fd_(out_fd), err_fd_(err_fd) {}

ChildProcess::~ChildProcess() {
  terminate();
  ::close(out_fd_);
  ::close(err_fd_);
}

bool ChildProcess::reap_locked(bool block) {
  if (exit_code_) return true;
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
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

bool ChildProcess::running() {
  std::lock_guard guard(lock_);
  return !reap_locked(false);
}

bool ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (reap_locked(false)) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(POLL_STEP);
  }
}

std::optional<int> ChildProcess::exit_code() {
  std::lock_guard guard(lock_);
  reap_locked(false);
  return exit_code_;
}

QByteArray ChildProcess::read_all(int fd) {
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

QByteArray ChildProcess::standard_output() { return read_all(out_fd_); }
QByteArray ChildProcess::standard_error() { return read_all(err_fd_); }

bool ChildProcess::terminate(std::chrono::milliseconds grace) {
  {
    std::lock_guard guard(lock_);
    if (reap_locked(false)) return true;
    ::kill(pid_, SIGTERM);
  }
  if (wait_for_exit(grace)) return true;
  std::lock_guard guard(lock_);
  if (reap_locked(false)) return true;
  if (::kill(pid_, SIGKILL) != 0) return false;
  return reap_locked(true);
}

// ------------------------------------------------------------------ opening

TunnelOutcome open_linux_tunnel(const QString& program, const SshTunnelParams& params,
                                const TunnelOpenTiming& timing) {
  const QStringList arguments = linux_tunnel_arguments(params);
  qCDebug(lc_ssh).noquote() << QStringLiteral("Opening ssh tunnel to %1@%2:%3")
                                   .arg(params.account, params.host)
                                   .arg(params.ssh_port);
  qCDebug(lc_ssh).noquote() << program << arguments.join(' ');

  TunnelOutcome outcome;
  std::shared_ptr<ChildProcess> process;
  try {
    process = ChildProcess::start(program, arguments);
  } catch (const std::exception& error) {
    outcome.message = QString::fromLocal8Bit(error.what()) + "\n";
    qCCritical(lc_ssh).noquote() << outcome.message.trimmed();
    return outcome;
  }

  // A client that fails (refused, unreachable, bad key, host key, busy local
  // port) ends within the window; there is no reason to sit out the rest.
  if (!process->wait_for_exit(timing.settle + timing.response_wait)) {
    qCDebug(lc_ssh) << "No output from ssh in 1s";
    outcome.message = QStringLiteral("Opened ssh tunnel\n");
    outcome.process = std::move(process);
    return outcome;
  }
  const QString err = trimmed_right(process->standard_error());
  const QString out = trimmed_right(process->standard_output());
  if (!err.isEmpty()) {
    outcome.message += err + "\n";
    qCCritical(lc_ssh).noquote() << err;
  }
  if (!out.isEmpty()) {
    outcome.message += out + "\n";
    qCCritical(lc_ssh).noquote() << out;
  }
  if (outcome.message.isEmpty())
    outcome.message =
        QStringLiteral("Failed to open ssh tunnel %1\n").arg(process->exit_code().value_or(-1));
  outcome.host_key = openssh_host_key_problem(outcome.message);
  return outcome;
}

}  // namespace corvexa::conn
