#include "conn/dynamic_tcp_port_manager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>

namespace corvexa::conn {

namespace {

Q_LOGGING_CATEGORY(lc_ports, "app.conn.ports")

constexpr auto CLAIM_PROBE_TIMEOUT = std::chrono::milliseconds(300);
constexpr auto DEFAULT_PROBE_TIMEOUT = std::chrono::milliseconds(100);
// One pending connection is enough: nobody ever accepts on a claim.
constexpr int CLAIM_BACKLOG = 1;

sockaddr_in loopback_address(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

const sockaddr* as_sockaddr(const sockaddr_in& address) {
  return reinterpret_cast<const sockaddr*>(&address);
}

QString describe(const TcpPortBlock& block) {
  return QStringLiteral("(%1, %2)").arg(block.first).arg(block.last);
}

// Waits for a non-blocking connect to settle; a signal must not cut the
// timeout short or stretch it.
bool wait_until_writable(int fd, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{fd, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(0, left.count())));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool connection_succeeded(int fd) {
  int error = 0;
  socklen_t length = sizeof(error);
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

}  // namespace

DynamicTcpPortManager::NoFreeBlockError::NoFreeBlockError()
    : std::runtime_error(
          "There is no free TCP_BLOCK, too many application instances are running ?") {}

DynamicTcpPortManager::Socket& DynamicTcpPortManager::Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int DynamicTcpPortManager::Socket::close() {
  if (fd_ < 0) return 0;
  const int result = ::close(std::exchange(fd_, -1));
  return result == 0 ? 0 : errno;
}

DynamicTcpPortManager::DynamicTcpPortManager(std::vector<TcpPortBlock> blocks)
    : blocks_(std::move(blocks)) {}

DynamicTcpPortManager::~DynamicTcpPortManager() { close_listeners(); }

bool DynamicTcpPortManager::is_port_in_use(int port, std::chrono::milliseconds timeout) {
  return probe_port(port, timeout).value_or(true);
}

std::optional<bool> DynamicTcpPortManager::probe_port(int port, std::chrono::milliseconds timeout) {
  QString problem;
  const std::optional<bool> in_use = probe(port, timeout, problem);
  if (!in_use) qCWarning(lc_ports).noquote() << problem;
  return in_use;
}

std::optional<bool> DynamicTcpPortManager::probe(int port, std::chrono::milliseconds timeout,
                                                 QString& problem) {
  if (port <= 0 || port > 65535) return false;
  const auto cannot = [&](int error) {
    problem = QStringLiteral("Cannot probe port %1: %2").arg(port).arg(qt_error_string(error));
    return std::nullopt;
  };
  const Socket probe(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!probe.is_open()) return cannot(errno);
  const sockaddr_in address = loopback_address(port);
  if (::connect(probe.fd(), as_sockaddr(address), sizeof(address)) == 0) return true;
  // A refusal is the one answer that says nobody listens; anything else
  // (no local port left for the probe, no memory) says nothing.
  if (errno == ECONNREFUSED) return false;
  if (errno != EINPROGRESS) return cannot(errno);
  return wait_until_writable(probe.fd(), timeout) && connection_succeeded(probe.fd());
}

int DynamicTcpPortManager::get_free_port() {
  const std::scoped_lock guard(lock_);
  // Every pass either returns, claims a new block or throws, so this ends.
  for (;;) {
    if (const auto port = take_recycled_port()) return *port;
    if (port_base_.empty()) get_port_base();
    if (const auto port = take_base_port()) return *port;
  }
}

void DynamicTcpPortManager::recycle_port(int port) {
  if (port <= 0) return;
  const std::scoped_lock guard(lock_);
  if (std::find(recycled_ports_.begin(), recycled_ports_.end(), port) != recycled_ports_.end()) {
    qCWarning(lc_ports) << "Port" << port << "was already given back";
    return;
  }
  recycled_ports_.push_back(port);
}

void DynamicTcpPortManager::close_listeners() {
  const std::scoped_lock guard(lock_);
  for (auto& [first_port, socket] : port_base_listeners_) {
    if (const int error = socket.close()) {
      qCCritical(lc_ports).noquote()
          << "Cannot release TCP base" << first_port << ":" << qt_error_string(error);
    }
  }
  port_base_listeners_.clear();
  // Ports of a block that is no longer claimed could be claimed by another
  // instance, so none of them may go out any more.
  port_base_.clear();
  recycled_ports_.clear();
}

// Hands out the first port of `ports` that nobody listens on; ports found in
// use are dropped with a warning (another program took them).
std::optional<int> DynamicTcpPortManager::take_free_port(std::deque<int>& ports,
                                                         const char* in_use_warning,
                                                         const char* taken_note) {
  while (!ports.empty()) {
    const int port = ports.front();
    QString problem;
    const std::optional<bool> in_use = probe(port, DEFAULT_PROBE_TIMEOUT, problem);
    // The port stays first in line: it may well be free once the probe works.
    if (!in_use) throw std::runtime_error(problem.toStdString());
    ports.pop_front();
    if (*in_use) {
      qCWarning(lc_ports).noquote() << "Port" << port << in_use_warning;
      continue;
    }
    qCDebug(lc_ports).noquote() << taken_note << port;
    return port;
  }
  return std::nullopt;
}

std::optional<int> DynamicTcpPortManager::take_recycled_port() {
  return take_free_port(recycled_ports_, "is in use ! Recycling dont work", "Have recycled port");
}

std::optional<int> DynamicTcpPortManager::take_base_port() {
  return take_free_port(port_base_, "is in use ! Collision in base range", "Have base port");
}

// Claims the next block nobody holds. The probe only saves a bind attempt; the
// bind itself is what settles a race with another instance.
void DynamicTcpPortManager::get_port_base() {
  for (const TcpPortBlock& block : blocks_) {
    if (port_base_listeners_.count(block.first) != 0) continue;
    // A block whose claim cannot be probed is tried all the same: the bind
    // below settles it.
    if (probe_port(block.first, CLAIM_PROBE_TIMEOUT).value_or(false)) continue;
    qCDebug(lc_ports).noquote() << "Using TCP base" << describe(block);
    QString problem;
    std::optional<Socket> claim = listen_on(block.first, problem);
    if (!claim) {
      qCCritical(lc_ports).noquote()
          << "Cannot claim TCP base" << describe(block) << ":" << problem;
      continue;
    }
    port_base_listeners_.emplace(block.first, std::move(*claim));
    for (int port = block.first + 1; port < block.last; ++port) port_base_.push_back(port);
    return;
  }
  throw NoFreeBlockError();
}

// No SO_REUSEADDR: the claim must fail while anyone else holds the port.
std::optional<DynamicTcpPortManager::Socket> DynamicTcpPortManager::listen_on(int port,
                                                                              QString& problem) {
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in address = loopback_address(port);
  if (!socket.is_open() || ::bind(socket.fd(), as_sockaddr(address), sizeof(address)) != 0 ||
      ::listen(socket.fd(), CLAIM_BACKLOG) != 0) {
    problem = qt_error_string(errno);
    return std::nullopt;
  }
  return socket;
}

}  // namespace corvexa::conn
