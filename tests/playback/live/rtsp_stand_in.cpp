/*
 * Runs one poll loop on its own thread over a loopback listener, a wake pipe and a client and a
 * server socket for each connection. Other threads reach the loop through atomics and the pipe,
 * and read counters guarded by mutex_; the connection list belongs to the loop, and to the
 * destructor once the thread is joined. Bytes from a client go upstream as they are. Bytes from
 * the server are first cut into whole RTSP messages and interleaved packets, so that a payload can
 * be altered without breaking the framing around it.
 */
#include "rtsp_stand_in.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QDateTime>

namespace corvexa::playback::test {

namespace {

constexpr size_t RTP_HEADER = 12;
// Packets at least this long carry slice data; parameter sets are far
// shorter.
constexpr size_t SLICE_PACKET = 200;

// The port stays 0 in the zeroed address, so the kernel picks a free one and getsockname reads it
// back. On failure the result is -1 and *port is left as it was.
int listen_on_loopback(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

int connect_to_loopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  // Without this, small RTSP requests could be held back until earlier data is acknowledged, which
  // would distort timings seen through the relay.
  const int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  return fd;
}

// send may take only part of the data, so the loop goes on with the rest. MSG_NOSIGNAL turns a
// write to a closed peer into an error return instead of a SIGPIPE that would end the test
// process.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

// One client and, when relaying, its connection to the real server. What
// the server sends is split into RTSP messages and interleaved packets
// ('$', channel, 16-bit length, data) so that only RTP payloads are damaged.
struct RtspStandIn::Connection {
  int client = -1;
  int server = -1;
  bool frozen = false;
  QByteArray from_server;  // not yet passed on: an incomplete message or packet
};

RtspStandIn::RtspStandIn(Mode mode, int upstream_port)
    : mode_(mode), upstream_port_(upstream_port) {
  listener_ = listen_on_loopback(&port_);
  if (listener_ < 0 || ::pipe2(wake_pipe_, O_CLOEXEC) != 0) return;
  // Started last, since run() uses the listener and the pipe from its first pass. port_ is written
  // before this point and not afterwards, so port() needs no lock.
  thread_ = std::thread([this] { run(); });
}

RtspStandIn::~RtspStandIn() {
  // Set before the wake-up byte is written, so that the woken loop sees it. The sockets are closed
  // only after the join, when nothing polls them any more.
  quit_ = true;
  if (wake_pipe_[1] >= 0) (void)!::write(wake_pipe_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  for (auto& connection : connections_) close_connection(*connection);
  for (int fd : {listener_, wake_pipe_[0], wake_pipe_[1]})
    if (fd >= 0) ::close(fd);
}

void RtspStandIn::freeze_open_connections() {
  // The loop acts on this at the start of its next pass, so a pass already under way may still
  // relay data after this call returns.
  freeze_requested_ = true;
  (void)!::write(wake_pipe_[1], "x", 1);
}

// Replaces whatever is left of an earlier request rather than adding to it.
void RtspStandIn::damage_next_packets(int count) { to_damage_ = count; }

int RtspStandIn::accepted() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(accept_times_.size());
}

QList<qint64> RtspStandIn::accept_times() const {
  std::lock_guard lock(mutex_);
  return accept_times_;
}

int RtspStandIn::open_connections() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void RtspStandIn::run() {
  while (!quit_) {
    if (freeze_requested_.exchange(false))
      for (auto& connection : connections_) connection->frozen = true;
    // Slot 0 is the pipe and slot 1 the listener; connection i has its client at 2 + 2i and its
    // server at 3 + 2i. poll ignores negative descriptors, which covers connections without a
    // server.
    std::vector<pollfd> fds{{wake_pipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (auto& c : connections_) {
      // A frozen connection is only watched for the client hanging up.
      const short events = c->frozen ? POLLRDHUP : POLLIN | POLLRDHUP;
      fds.push_back({c->client, events, 0});
      fds.push_back({c->server, c->frozen ? short(0) : short(POLLIN), 0});
    }
    if (::poll(fds.data(), fds.size(), 200) < 0) continue;
    if (fds[0].revents) {
      char drain[64];
      (void)!::read(wake_pipe_[0], drain, sizeof drain);
    }
    if (fds[1].revents & POLLIN) accept_one();
    // accept_one may just have appended a connection that was not polled. With two polled
    // connections fds has 6 entries, so i = 2 would need index 7 and the loop stops; the newcomer
    // waits for the next pass.
    for (size_t i = 0; i < connections_.size() && 2 + 2 * i + 1 < fds.size(); ++i)
      serve(*connections_[i], fds[2 + 2 * i].revents != 0, fds[3 + 2 * i].revents != 0);
    // Closed connections are dropped only here, because erasing inside the loop above would shift
    // the rest away from their slots in fds.
    std::erase_if(connections_, [](const auto& c) { return c->client < 0; });
  }
}

void RtspStandIn::accept_one() {
  const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  auto connection = std::make_unique<Connection>();
  connection->client = client;
  if (mode_ == Mode::RELAY) connection->server = connect_to_loopback(upstream_port_);
  {
    // Counted even if the upstream connection failed; close_connection then takes it off open_
    // again, while its accept time stays.
    std::lock_guard lock(mutex_);
    accept_times_ << QDateTime::currentMSecsSinceEpoch();
    ++open_;
  }
  if (mode_ == Mode::RELAY && connection->server < 0) {
    close_connection(*connection);
    return;
  }
  connections_.push_back(std::move(connection));
}

void RtspStandIn::serve(Connection& connection, bool client_side_ready, bool server_side_ready) {
  char buffer[65536];
  if (client_side_ready) {
    if (connection.frozen) {
      close_connection(connection);  // only a hang-up wakes a frozen one
      return;
    }
    const ssize_t got = ::recv(connection.client, buffer, sizeof buffer, 0);
    if (got <= 0) {
      close_connection(connection);
      return;
    }
    // A silent server reads what it is asked and never answers.
    if (mode_ == Mode::RELAY && !write_all(connection.server, buffer, static_cast<size_t>(got))) {
      close_connection(connection);
      return;
    }
  }
  if (server_side_ready && connection.frozen) {
    // The server hung up behind a frozen connection; the client keeps
    // waiting on its side.
    ::close(connection.server);
    // poll would otherwise report the dead descriptor again on each pass.
    connection.server = -1;
    return;
  }
  if (server_side_ready && connection.server >= 0) {
    const ssize_t got = ::recv(connection.server, buffer, sizeof buffer, 0);
    if (got <= 0) {
      close_connection(connection);
      return;
    }
    pass_from_server(connection, buffer, static_cast<size_t>(got));
  }
}

// Appends to the tail left by the previous read, walks the complete units from the front, sends
// them in one write and keeps the incomplete rest.
void RtspStandIn::pass_from_server(Connection& connection, const char* data, size_t size) {
  QByteArray& pending = connection.from_server;
  pending.append(data, static_cast<qsizetype>(size));
  qsizetype used = 0;
  while (used < pending.size()) {
    qsizetype length = 0;
    if (pending[used] == '$') {
      if (pending.size() - used < 4) break;
      const auto* header = reinterpret_cast<const uchar*>(pending.constData() + used);
      // The length is big-endian and leaves out the four header bytes: 0x05 0x78 means 1400 bytes
      // of data, so the unit spans 1404.
      length = 4 + (header[2] << 8 | header[3]);
      if (pending.size() - used < length) break;
      const bool video = header[1] == 0;
      const size_t payload = static_cast<size_t>(length - 4);
      if (video && payload >= SLICE_PACKET && to_damage_.load() > 0) {
        --to_damage_;
        ++damaged_;
        char* bytes = pending.data() + used + 4;
        // Bytes 0 to 19 stay intact, then every third one is inverted: 20, 23, 26 and so on.
        // Header and length do not change, so the packet still passes as RTP and only its content
        // is wrong.
        for (size_t i = RTP_HEADER + 8; i < payload; i += 3)
          bytes[i] = static_cast<char>(~bytes[i]);
      }
    } else {
      const qsizetype end = pending.indexOf("\r\n\r\n", used);
      if (end < 0) break;
      length = end + 4 - used;
      const QByteArray head = pending.mid(used, length).toLower();
      const qsizetype at = head.indexOf("content-length:");
      // Skips the 15 characters of the name and reads up to the line end. A 120-byte head with
      // "Content-Length: 460" makes a 580-byte message; a value that is no number counts as 0.
      if (at >= 0) length += head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
      if (pending.size() - used < length) break;
    }
    used += length;
  }
  if (used > 0 && !write_all(connection.client, pending.constData(), static_cast<size_t>(used))) {
    close_connection(connection);
    return;
  }
  pending.remove(0, used);
}

// A second call does nothing, as both descriptors are -1 by then, so open_ is not counted down
// twice.
void RtspStandIn::close_connection(Connection& connection) {
  if (connection.client >= 0) {
    ::close(connection.client);
    std::lock_guard lock(mutex_);
    --open_;
  }
  if (connection.server >= 0) ::close(connection.server);
  connection.client = connection.server = -1;
}

}  // namespace corvexa::playback::test
