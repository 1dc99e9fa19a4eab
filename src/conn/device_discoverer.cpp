/*
 * Sends a JSON request by UDP multicast and turns the JSON answers into signals. A pool job calls
 * Loop::step() repeatedly; a step either waits for the start flag or runs a whole search, in which
 * send_request() and receive_one() take turns until the search interval is spent. The owner steers
 * it through flags in the Loop record and a condition variable. The job holds that record by
 * shared_ptr, so the socket and the mutexes outlive the DeviceDiscoverer if a step is still
 * running.
 */
#include "conn/device_discoverer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "core/still_worker.h"

namespace corvexa::conn {

namespace {
Q_LOGGING_CATEGORY(lc_disco, "app.conn.discovery")

constexpr const char* WORKER_NAME = "DevicesDiscovery";
// Devices answer with one small datagram; anything longer is not theirs.
constexpr int MAX_REPLY_BYTES = 1024;

// toIPv4Address() yields host byte order, hence the htonl. A null address becomes INADDR_ANY.
sockaddr_in ipv4_address(const QHostAddress& address, quint16 port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = htons(port);
  result.sin_addr.s_addr = htonl(address.isNull() ? INADDR_ANY : address.toIPv4Address());
  return result;
}

QString system_error(const char* what) {
  return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                      QString::fromLocal8Bit(std::strerror(errno)));
}
}  // namespace

struct DeviceDiscoverer::Loop {
  explicit Loop(DiscoveryOptions discovery_options) : options(std::move(discovery_options)) {}
  // Runs on whichever thread drops the last reference, the owner's or the job's, so the socket is
  // not closed under a running step.
  ~Loop() {
    if (fd >= 0) ::close(fd);
  }

  void open_socket();
  void step();
  void send_request() const;
  void receive_one();
  void emit_status(const QString& text);
  void emit_discovered(const QString& serial, const QJsonObject& reply);
  void clear_flag() {
    const std::scoped_lock lock(mutex);
    start_flag = false;
  }

  const DiscoveryOptions options;
  int fd = -1;

  std::mutex mutex;  // guards start_flag
  std::condition_variable flag_changed;
  bool start_flag = true;
  // Atomic because step() reads it in mid-search without the mutex; close_all() still sets it
  // under the mutex, for the sake of the condition variable.
  std::atomic<bool> closing{false};

  std::mutex owner_mutex;             // guards owner
  DeviceDiscoverer* owner = nullptr;  // null after close_all()
};

void DeviceDiscoverer::Loop::open_socket() {
  fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    qCCritical(lc_disco).noquote() << "Discovery disabled:" << system_error("socket");
    return;
  }
  // Time-to-live 1: a request never passes a router.
  const unsigned char ttl = 1;
  bool ok = ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0;
  if (ok && !options.interface_address.isNull()) {
    const in_addr interface { htonl(options.interface_address.toIPv4Address()) };
    // Port 0 lets the system pick a free port. The bind decides at which address answers are
    // taken, IP_MULTICAST_IF where requests leave; neither implies the other.
    const sockaddr_in local = ipv4_address(options.interface_address, 0);
    ok = ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface) == 0 &&
         ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
  }
  if (!ok) {
    // Log before closing: close() may overwrite the errno that system_error() reads.
    qCCritical(lc_disco).noquote() << "Discovery disabled:" << system_error("socket options");
    ::close(fd);
    fd = -1;
  }
}

void DeviceDiscoverer::Loop::emit_status(const QString& text) {
  // Held across the emit, so close_all() cannot clear owner, nor the destructor go on, while a
  // signal is being sent.
  const std::scoped_lock lock(owner_mutex);
  if (owner != nullptr) Q_EMIT owner->status(text);
}

void DeviceDiscoverer::Loop::emit_discovered(const QString& serial, const QJsonObject& reply) {
  const std::scoped_lock lock(owner_mutex);
  if (owner != nullptr) Q_EMIT owner->device_discovered(serial, reply);
}

void DeviceDiscoverer::Loop::send_request() const {
  const sockaddr_in target = ipv4_address(options.group, options.port);
  const auto length = std::strlen(DISCO_MESSAGE);
  // A failed send (no route yet, interface down) is retried with the next
  // request of the search.
  if (::sendto(fd, DISCO_MESSAGE, length, 0, reinterpret_cast<const sockaddr*>(&target),
               sizeof target) < 0)
    qCDebug(lc_disco).noquote() << system_error("sendto");
}

void DeviceDiscoverer::Loop::receive_one() {
  // Waits at most one receive time-out, which bounds how long a search goes without looking at
  // closing and the clock.
  pollfd ready{fd, POLLIN, 0};
  const int waited = ::poll(&ready, 1, static_cast<int>(options.receive_timeout.count()));
  if (waited <= 0 || (ready.revents & POLLIN) == 0) return;
  char buffer[MAX_REPLY_BYTES];
  sockaddr_in sender{};
  socklen_t sender_length = sizeof sender;
  const ssize_t size = ::recvfrom(fd, buffer, sizeof buffer, 0,
                                  reinterpret_cast<sockaddr*>(&sender), &sender_length);
  if (size < 0) return;
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(buffer, static_cast<qsizetype>(size)), &error);
  if (error.error != QJsonParseError::NoError) {
    const QString from = QHostAddress(ntohl(sender.sin_addr.s_addr)).toString();
    throw std::runtime_error(QStringLiteral("undecodable discovery reply from %1: %2")
                                 .arg(from, error.errorString())
                                 .toStdString());
  }
  const QJsonObject reply = document.object();
  if (reply.value("header").toString() != QLatin1String("discovered")) return;
  const QJsonValue serial = reply.value("serial_number");
  if (serial.isUndefined() || serial.isNull()) return;
  // toVariant() lets a numeric serial through as text: 42 is reported as "42", where toString() on
  // the JSON value itself would give an empty string.
  emit_discovered(serial.toVariant().toString(), reply);
}

void DeviceDiscoverer::Loop::step() {
  {
    std::unique_lock lock(mutex);
    flag_changed.wait_for(lock, options.receive_timeout,
                          [this] { return start_flag || closing.load(); });
    if (!start_flag || closing.load()) return;
  }
  if (fd < 0) {
    // Without a socket the request is still consumed. Were the flag left set,
    // discovery_in_progress() would stay true and the following steps would come straight back
    // here without waiting.
    clear_flag();
    emit_status(QString());
    return;
  }
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  std::optional<Clock::time_point> last_request;
  while (!closing.load()) {
    const auto now = Clock::now();
    if (now - started >= options.search_interval) break;
    // With the default 15 s search, 3 s between requests and 1 s receives that go unanswered,
    // requests leave at about 0, 3, 6, 9 and 12 s. Replies shorten a pass but do not bring the
    // next request forward.
    if (!last_request || now - *last_request > options.broadcast_interval) {
      send_request();
      last_request = now;
      emit_status(QStringLiteral("broadcasted"));
    }
    receive_one();
    // A receive begun just before the end can overrun it: started at 14.5 s and waiting 1 s, it
    // leaves -0.5 s, which is shown as 0.
    const double left_s =
        std::chrono::duration<double>(options.search_interval - (Clock::now() - started)).count();
    emit_status(QStringLiteral("searching %1s").arg(std::max(left_s, 0.0), 0, 'f', 0));
  }
  clear_flag();
  emit_status(QString());
}

DeviceDiscoverer::DeviceDiscoverer(QThreadPool* pool, DiscoveryOptions options, QObject* parent)
    : QObject(parent), loop_(std::make_shared<Loop>(std::move(options))) {
  loop_->owner = this;
  loop_->open_socket();
  auto* job = new StillWorker(QString::fromLatin1(WORKER_NAME),
                              [loop = loop_](const StillWorker::Emitter&) { loop->step(); });
  // Connect and take the stopper before start(): from then on the job may already be running on
  // another thread.
  QObject::connect(job->signals(), &WorkerSignals::error, this,
                   [](const JobError& error) { qCWarning(lc_disco).noquote() << error.value; });
  stop_loop_ = job->stopper();
  pool->start(job);
  qCInfo(lc_disco) << "Started DevicesDiscovery worker";
}

DeviceDiscoverer::~DeviceDiscoverer() { close_all(); }

void DeviceDiscoverer::start_discovery() {
  {
    // Changing the flag under the mutex closes the gap between the loop's test and its sleep;
    // otherwise the notify could fall in between and go unnoticed until the time-out.
    const std::scoped_lock lock(loop_->mutex);
    loop_->start_flag = true;
  }
  loop_->flag_changed.notify_all();
}

bool DeviceDiscoverer::discovery_in_progress() const {
  const std::scoped_lock lock(loop_->mutex);
  return loop_->start_flag;
}

void DeviceDiscoverer::close_all() {
  // The stopper doubles as the mark that closing is still to be done: the destructor's call after
  // an explicit close_all() ends here.
  if (!stop_loop_) return;
  qCInfo(lc_disco) << "Closing DevicesDiscovery";
  {
    const std::scoped_lock lock(loop_->mutex);
    loop_->closing = true;
  }
  loop_->flag_changed.notify_all();
  stop_loop_();
  stop_loop_ = nullptr;
  const std::scoped_lock lock(loop_->owner_mutex);
  loop_->owner = nullptr;
}

}  // namespace corvexa::conn
