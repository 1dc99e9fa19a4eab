/*
 * Measures round-trip times with ICMP echoes, one device at a time per loop. DevicesPingWorker is
 * the side its owner uses: it edits the device list and makes the job. The job calls
 * Shared::step(), which picks the next id under the mutex, pings without it, emits the result and
 * pauses. icmp_echo() does one whole ping, from name lookup to matched reply, on a socket of its
 * own, so several loops can ping at once.
 */
#include "conn/devices_ping_worker.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/still_worker.h"

namespace corvexa::conn {

namespace {
Q_LOGGING_CATEGORY(lc_ping, "app.conn.ping")

constexpr const char* WORKER_NAME = "DevicePing";
constexpr int NO_KIND = -1;
std::atomic<int> last_kind{NO_KIND};
// Once the system refused the datagram socket it keeps refusing it (the
// group range is a system setting); later echoes go straight to raw.
std::atomic<bool> datagram_refused{false};
std::atomic<int> logged_kind{NO_KIND};
// Shared by all loops, so echoes in flight together carry different numbers; it wraps from 65535
// to 0.
std::atomic<quint16> next_sequence{1};

[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

QString errno_text() { return QString::fromLocal8Bit(std::strerror(errno)); }

in_addr resolve(const QString& host) {
  in_addr address{};
  const QByteArray name = host.trimmed().toUtf8();
  if (name.isEmpty()) fail(QStringLiteral("no host to ping"));
  if (::inet_pton(AF_INET, name.constData(), &address) == 1) return address;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(name.constData(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr)
    fail(QStringLiteral("cannot resolve %1: %2")
             .arg(host, QString::fromLocal8Bit(gai_strerror(rc))));
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return address;
}

// The Internet checksum: 16-bit words in network order are added, carries are folded back in and
// the result is inverted. 0xFFFF + 0x0002 = 0x10001 folds to 0x0002 and gives 0xFFFD. An odd last
// byte counts as the high half of a word.
quint16 checksum(const unsigned char* data, size_t length) {
  quint32 sum = 0;
  for (size_t i = 0; i + 1 < length; i += 2)
    sum += static_cast<quint32>((data[i] << 8) | data[i + 1]);
  if (length % 2 != 0) sum += static_cast<quint32>(data[length - 1] << 8);
  while ((sum >> 16) != 0) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<quint16>(~sum);
}

// Owns the descriptor; copying is off because two owners would close it twice.
class Socket {
public:
  Socket(int fd, IcmpSocketKind kind) : fd_(fd), kind_(kind) {}
  ~Socket() { ::close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }
  IcmpSocketKind kind() const { return kind_; }

private:
  int fd_;
  IcmpSocketKind kind_;
};

std::unique_ptr<Socket> open_socket(IcmpSocketChoice choice) {
  QString refused;
  if (choice == IcmpSocketChoice::DatagramOnly ||
      (choice == IcmpSocketChoice::Automatic && !datagram_refused.load())) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) return std::make_unique<Socket>(fd, IcmpSocketKind::Datagram);
    refused = QStringLiteral("datagram socket: %1").arg(errno_text());
    // Only these errors count as lasting. Running out of descriptors, for one, leaves the flag
    // alone, and the next echo tries a datagram socket again.
    if (choice == IcmpSocketChoice::Automatic &&
        (errno == EACCES || errno == EPERM || errno == EPROTONOSUPPORT))
      datagram_refused = true;
    if (choice == IcmpSocketChoice::DatagramOnly) fail(QStringLiteral("cannot ping: ") + refused);
  }
  const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd >= 0) return std::make_unique<Socket>(fd, IcmpSocketKind::Raw);
  const QString raw = QStringLiteral("raw socket: %1").arg(errno_text());
  fail(QStringLiteral("cannot ping: ") +
       (refused.isEmpty() ? raw : refused + QStringLiteral("; ") + raw));
}

// The echo's own bytes, checked in the answer, so that a raw socket (which
// sees every ICMP packet of the host) takes no other program's reply for ours.
constexpr size_t TOKEN_BYTES = 16;

// An echo reply carrying our identifier (raw only: the kernel picks and
// filters it for datagram sockets), sequence number and token.
bool is_our_reply(const unsigned char* packet, size_t size, IcmpSocketKind kind, quint16 identifier,
                  quint16 sequence, const std::array<unsigned char, TOKEN_BYTES>& token) {
  // A raw IPv4 socket delivers the IP header as well. ihl counts 32-bit words: 5 means 20 bytes, 6
  // means 24 with one word of options. The length comes from the packet, so it is checked before
  // it moves the pointer.
  if (kind == IcmpSocketKind::Raw) {
    if (size < sizeof(iphdr)) return false;
    const size_t header = static_cast<size_t>(reinterpret_cast<const iphdr*>(packet)->ihl) * 4;
    if (header < sizeof(iphdr) || size < header) return false;
    packet += header;
    size -= header;
  }
  if (size < sizeof(icmphdr) + TOKEN_BYTES) return false;
  icmphdr reply{};
  std::memcpy(&reply, packet, sizeof reply);
  // On a ping to this host a raw socket also sees our own request, with the same numbers and
  // token; the type tells it from the answer.
  if (reply.type != ICMP_ECHOREPLY || reply.code != 0) return false;
  if (ntohs(reply.un.echo.sequence) != sequence) return false;
  if (kind == IcmpSocketKind::Raw && ntohs(reply.un.echo.id) != identifier) return false;
  return std::memcmp(packet + sizeof(icmphdr), token.data(), TOKEN_BYTES) == 0;
}

// exchange() returns the kind logged before, so when several loops ping at once only one of them
// logs a change.
void note_kind(IcmpSocketKind kind) {
  last_kind = static_cast<int>(kind);
  if (logged_kind.exchange(static_cast<int>(kind)) != static_cast<int>(kind))
    qCInfo(lc_ping).noquote() << "Pinging through"
                              << (kind == IcmpSocketKind::Datagram ? "an ICMP datagram socket"
                                                                   : "a raw ICMP socket");
}
}  // namespace

// Throws when the host cannot be resolved, no socket opens or the request cannot be sent; mere
// silence returns nullopt as the time. Resolving comes before the clock starts, so it counts
// neither in the result nor towards the time-out.
EchoReply icmp_echo(const QString& host, std::chrono::milliseconds timeout,
                    IcmpSocketChoice choice) {
  const in_addr target_address = resolve(host);
  const std::unique_ptr<Socket> socket = open_socket(choice);
  note_kind(socket->kind());

  const auto identifier = static_cast<quint16>(QRandomGenerator::global()->bounded(1, 0xffff));
  const quint16 sequence = next_sequence.fetch_add(1);
  std::array<unsigned char, TOKEN_BYTES> token{};
  QRandomGenerator::global()->generate(token.begin(), token.end());

  std::array<unsigned char, sizeof(icmphdr) + TOKEN_BYTES> request{};
  icmphdr header{};
  header.type = ICMP_ECHO;
  header.un.echo.id = htons(identifier);
  header.un.echo.sequence = htons(sequence);
  std::memcpy(request.data(), &header, sizeof header);
  std::memcpy(request.data() + sizeof header, token.data(), TOKEN_BYTES);
  // Summed while the checksum field is still zero. checksum() returns a host-order number, so
  // htons puts it in wire order. A raw socket sends these bytes as they are, and a target drops a
  // request whose sum is wrong.
  const quint16 sum = htons(checksum(request.data(), request.size()));
  std::memcpy(request.data() + offsetof(icmphdr, checksum), &sum, sizeof sum);

  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr = target_address;
  using Clock = std::chrono::steady_clock;
  const auto sent = Clock::now();
  if (::sendto(socket->fd(), request.data(), request.size(), 0,
               reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0)
    fail(QStringLiteral("cannot ping %1: %2").arg(host, errno_text()));

  // Fixed once, so unrelated packets use up the wait instead of extending it: with 1000 ms, one
  // arriving at 400 leaves 600.
  const auto deadline = sent + timeout;
  std::array<unsigned char, 1500> packet{};
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return {std::nullopt, socket->kind()};
    pollfd ready{socket->fd(), POLLIN, 0};
    // The cast above cuts off fractions; the extra millisecond keeps poll() from waking just short
    // of the deadline.
    const int waited = ::poll(&ready, 1, static_cast<int>(left.count()) + 1);
    if (waited < 0 && errno != EINTR)
      fail(QStringLiteral("cannot ping %1: %2").arg(host, errno_text()));
    if (waited <= 0) continue;
    sockaddr_in from{};
    socklen_t from_length = sizeof from;
    const ssize_t size = ::recvfrom(socket->fd(), packet.data(), packet.size(), 0,
                                    reinterpret_cast<sockaddr*>(&from), &from_length);
    // Taken before the checks, so that they do not add to the measured time.
    const auto arrived = Clock::now();
    if (size <= 0 || from.sin_addr.s_addr != target_address.s_addr) continue;
    if (is_our_reply(packet.data(), static_cast<size_t>(size), socket->kind(), identifier, sequence,
                     token))
      return {std::chrono::duration<double>(arrived - sent).count(), socket->kind()};
  }
}

std::optional<IcmpSocketKind> last_icmp_socket_kind() {
  const int kind = last_kind.load();
  if (kind == NO_KIND) return std::nullopt;
  return static_cast<IcmpSocketKind>(kind);
}

struct DevicesPingWorker::Shared {
  Shared(PingTimings ping_timings, EchoFunction echo_function)
      : timings(ping_timings), echo(std::move(echo_function)) {}

  void step(const std::function<void(PingResult)>& emit_result);
  // Sleeps, or less when the loop is being stopped.
  void pause(std::chrono::milliseconds duration) {
    // stopping is tested before sleeping, so a stop that came during an echo is not missed.
    std::unique_lock lock(mutex);
    stopped.wait_for(lock, duration, [this] { return stopping; });
  }
  // The caller holds mutex. Returns -1 for an unknown id.
  int index_of(const QString& id) const {
    for (size_t i = 0; i < devices.size(); ++i)
      if (devices[i].first == id) return static_cast<int>(i);
    return -1;
  }

  const PingTimings timings;
  const EchoFunction echo;

  mutable std::mutex mutex;  // guards devices and stopping
  std::condition_variable stopped;
  std::vector<std::pair<QString, QString>> devices;  // (id, host) in the order added
  bool stopping = false;

  std::deque<QString> cycle;  // loop thread only
};

// One ping per call. Ids wait in cycle so that devices take turns; one added in mid-cycle gets its
// first turn in the next cycle.
void DevicesPingWorker::Shared::step(const std::function<void(PingResult)>& emit_result) {
  QString id;
  QString host;
  size_t count = 0;
  {
    // The mutex covers only the choice. Held through the echo, it would block add_device() and its
    // like on the caller's thread until the echo was over.
    const std::scoped_lock lock(mutex);
    if (!devices.empty()) {
      if (cycle.empty())
        for (const auto& device : devices) cycle.push_back(device.first);
      // A device dropped or re-addressed since the cycle began is skipped or
      // pinged at its new address.
      while (!cycle.empty() && id.isEmpty()) {
        const int index = index_of(cycle.front());
        cycle.pop_front();
        if (index >= 0) std::tie(id, host) = devices[static_cast<size_t>(index)];
      }
      count = devices.size();
    }
  }
  if (count == 0) {
    pause(timings.idle_pause);
    return;
  }
  // The ids left in cycle had all been removed. Nothing was pinged, so there is no pause: the next
  // call refills cycle from the current list.
  if (id.isEmpty()) return;
  std::optional<double> seconds;
  try {
    seconds = echo ? echo(host, timings.timeout) : icmp_echo(host, timings.timeout).seconds;
  } catch (...) {
    // The device shows no latency; the loop logs why after its pause.
    emit_result(PingResult{id, -1});
    throw;
  }
  emit_result(PingResult{id, seconds.value_or(-1)});
  // Spreads one round over the interval: 1000 ms and 4 devices give a pause of 250 ms after each
  // ping. The time of the echoes comes on top.
  pause(timings.interval / static_cast<int>(count));
}

DevicesPingWorker::DevicesPingWorker(PingTimings timings, EchoFunction echo)
    : shared_(std::make_shared<Shared>(timings, std::move(echo))) {}

DevicesPingWorker::~DevicesPingWorker() { stop(); }

StillWorker* DevicesPingWorker::create_loop() {
  // A second loop on the same Shared would race on cycle, which has no lock; a stopper already
  // taken shows that the first was made.
  if (stop_loop_) throw std::logic_error("DevicesPingWorker: the loop was made already");
  // The job holds shared_, not this, because the DevicesPingWorker may be destroyed while a step
  // is still running.
  auto* job = make_still_worker<PingResult>(
      QString::fromLatin1(WORKER_NAME),
      [shared = shared_](const std::function<void(PingResult)>& emit_result) {
        shared->step(emit_result);
      });
  stop_loop_ = job->stopper();
  return job;
}

// DeviceMeasurements::close_all() stops a worker and then destroys it, so this runs twice and so
// does the stopper. Before create_loop() there is no stopper and only the flag is set.
void DevicesPingWorker::stop() {
  {
    const std::scoped_lock lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->stopped.notify_all();
  if (stop_loop_) stop_loop_();
}

bool DevicesPingWorker::add_device(const QString& id, const QString& host) {
  const std::scoped_lock lock(shared_->mutex);
  if (shared_->index_of(id) >= 0) return false;
  shared_->devices.emplace_back(id, host);
  return true;
}

// An echo in flight keeps the old host; the new one is used from the id's next turn.
bool DevicesPingWorker::set_host(const QString& id, const QString& host) {
  const std::scoped_lock lock(shared_->mutex);
  const int index = shared_->index_of(id);
  if (index < 0) return false;
  shared_->devices[static_cast<size_t>(index)].second = host;
  return true;
}

// Leaves cycle alone, as it belongs to the loop thread; step() skips ids it no longer finds. A
// ping already under way still emits its result.
bool DevicesPingWorker::remove_device(const QString& id) {
  const std::scoped_lock lock(shared_->mutex);
  const int index = shared_->index_of(id);
  if (index < 0) return false;
  shared_->devices.erase(shared_->devices.begin() + index);
  return true;
}

// nullopt means the id is not held here; an empty string is a held id without a host.
std::optional<QString> DevicesPingWorker::host_of(const QString& id) const {
  const std::scoped_lock lock(shared_->mutex);
  const int index = shared_->index_of(id);
  if (index < 0) return std::nullopt;
  return shared_->devices[static_cast<size_t>(index)].second;
}

int DevicesPingWorker::device_count() const {
  const std::scoped_lock lock(shared_->mutex);
  return static_cast<int>(shared_->devices.size());
}

// A snapshot, so the caller may remove devices while going through it, as on_database_changed()
// does.
QStringList DevicesPingWorker::device_ids() const {
  const std::scoped_lock lock(shared_->mutex);
  QStringList ids;
  for (const auto& device : shared_->devices) ids << device.first;
  return ids;
}

}  // namespace corvexa::conn
