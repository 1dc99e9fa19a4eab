/*
 * Answers discovery requests on a UDP multicast group from a thread of its own. start() opens and
 * binds the socket, joins the group and launches run(), which checks each datagram with
 * is_request() and sends reply() straight back to its sender. The atomic running_ flag and the
 * receive timeout together let stop() end that loop.
 */
#include "discovery_responder.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvexa::devsim {

DiscoveryResponder::DiscoveryResponder(QString iface, QString serial, int port)
    : iface_(std::move(iface)), serial_(std::move(serial)), port_(port) {}

DiscoveryResponder::~DiscoveryResponder() { stop(); }

bool DiscoveryResponder::start() {
  socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (socket_ < 0) return false;
  const int yes = 1;
  ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  timeval timeout{0, 300'000};  // lets stop() end the loop quickly
  ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 || !join_group()) {
    ::close(socket_);
    // Marks the socket as closed, so that a later stop() does not close a descriptor number that
    // may by then belong to something else.
    socket_ = -1;
    return false;
  }
  // Set before the thread starts, or run() could see false and return at once.
  running_ = true;
  thread_ = std::thread([this] { run(); });
  return true;
}

bool DiscoveryResponder::join_group() {
  ip_mreqn request{};
  ::inet_pton(AF_INET, kGroup, &request.imr_multiaddr);
  request.imr_ifindex = static_cast<int>(::if_nametoindex(iface_.toLocal8Bit().constData()));
  // Index 0 means the name is unknown; passed on, it would let the kernel pick an interface
  // itself.
  if (request.imr_ifindex == 0) return false;
  return ::setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0;
}

void DiscoveryResponder::stop() {
  running_ = false;
  // The join comes before the close, so the loop never receives on a closed descriptor. An idle
  // loop notices the flag within about 0.3 seconds.
  if (thread_.joinable()) thread_.join();
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

bool DiscoveryResponder::is_request(const QByteArray& datagram) {
  // Malformed JSON gives an empty object, hence an empty header and false.
  return QJsonDocument::fromJson(datagram).object().value("header").toString() == "discovery";
}

QByteArray DiscoveryResponder::reply() const {
  QJsonObject ips;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    for (ifaddrs* it = list; it; it = it->ifa_next) {
      if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || (it->ifa_flags & IFF_LOOPBACK))
        continue;
      char text[INET_ADDRSTRLEN] = {};
      const auto* in = reinterpret_cast<sockaddr_in*>(it->ifa_addr);
      ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
      ips.insert(QString::fromLocal8Bit(it->ifa_name), QJsonObject{{"inet", text}});
    }
    ::freeifaddrs(list);
  }
  const QJsonObject reply{{"header", "discovered"}, {"serial_number", serial_}, {"ips", ips}};
  return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

void DiscoveryResponder::run() {
  char buffer[2048];
  while (running_) {
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const ssize_t n = ::recvfrom(socket_, buffer, sizeof buffer, 0,
                                 reinterpret_cast<sockaddr*>(&sender), &length);
    // A timeout arrives here as -1 and leads back to the check of running_.
    if (n <= 0 || !is_request(QByteArray(buffer, static_cast<qsizetype>(n)))) continue;
    const QByteArray answer = reply();
    ::sendto(socket_, answer.constData(), static_cast<size_t>(answer.size()), 0,
             reinterpret_cast<sockaddr*>(&sender), length);
  }
}

}  // namespace corvexa::devsim
