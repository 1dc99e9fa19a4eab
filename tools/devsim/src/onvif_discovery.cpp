/*
 * Finds cameras by sending a WS-Discovery probe over UDP multicast and gathering the service
 * addresses from the answers. run sends what probe builds and passes each datagram it receives to
 * matches, which accepts only answers carrying the id of this run's probe. One socket serves both
 * directions, because cameras answer to the port the probe came from. Nothing is kept between
 * runs: socket, message id and result all live inside run.
 */
#include "onvif_discovery.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QUuid>
#include <QXmlStreamReader>
#include <cerrno>
#include <cstring>

namespace corvexa::devsim {

namespace {

constexpr auto DISCOVERY_NS = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
constexpr auto ADDRESSING_NS = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
constexpr auto GROUP = "239.255.255.250";

QString socket_error(const char* what) { return QString("%1: %2").arg(what, std::strerror(errno)); }

}  // namespace

QByteArray OnvifDiscovery::probe(const QString& message_id) {
  return QString(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
             "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
             "xmlns:a=\"%1\" xmlns:d=\"%2\" xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">"
             "<s:Header><a:MessageID>%3</a:MessageID>"
             "<a:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"
             "<a:Action>%2/Probe</a:Action></s:Header>"
             "<s:Body><d:Probe><d:Types>dn:NetworkVideoTransmitter</d:Types></d:Probe></s:Body>"
             "</s:Envelope>")
      .arg(ADDRESSING_NS, DISCOVERY_NS, message_id)
      .toUtf8();
}

// Collects text per element, and judges the datagram only after the whole of it was read, because
// RelatesTo and XAddrs may come in any order. A ProbeMatches without addresses gives an empty
// list, not nullopt.
std::optional<QStringList> OnvifDiscovery::matches(const QByteArray& datagram,
                                                   const QString& message_id) {
  QXmlStreamReader reader(datagram);
  QString relates_to;
  bool probe_matches = false;
  QStringList xaddrs;
  QString text;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) {
      if (reader.name() == QLatin1String("ProbeMatches") &&
          reader.namespaceUri() == QLatin1String(DISCOVERY_NS))
        probe_matches = true;
      // Clearing at each start and end tag leaves only the element's own characters, without the
      // white space between the tags around it.
      text.clear();
    } else if (reader.isCharacters()) {
      text += reader.text();
    } else if (reader.isEndElement()) {
      if (reader.name() == QLatin1String("RelatesTo") &&
          reader.namespaceUri() == QLatin1String(ADDRESSING_NS))
        relates_to = text.trimmed();
      if (reader.name() == QLatin1String("XAddrs") &&
          reader.namespaceUri() == QLatin1String(DISCOVERY_NS))
        xaddrs += text.simplified().split(' ', Qt::SkipEmptyParts);
      text.clear();
    }
  }
  // A datagram cut off in the middle ends in a reader error, so addresses already read from it are
  // dropped too.
  if (reader.hasError() || !probe_matches || relates_to != message_id) return std::nullopt;
  return xaddrs;
}

OnvifDiscovery::Result OnvifDiscovery::run(std::chrono::milliseconds wait) const {
  Result result;
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return {{}, socket_error("socket")};
  // Chooses the outgoing interface by address for loopback, or by index for a named one;
  // if_nametoindex gives 0 for an unknown name.
  ip_mreqn interface {};
  if (iface_.isEmpty()) {
    ::inet_pton(AF_INET, "127.0.0.1", &interface.imr_address);
  } else {
    interface.imr_ifindex = static_cast<int>(::if_nametoindex(iface_.toLocal8Bit().constData()));
    if (interface.imr_ifindex == 0) {
      ::close(fd);
      return {{}, "no network interface " + iface_};
    }
  }
  // A TTL of 1 keeps the probe on the local network; routers do not pass it on.
  const int ttl = 1;
  ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface);
  ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
  sockaddr_in group{};
  group.sin_family = AF_INET;
  group.sin_port = htons(static_cast<uint16_t>(port_));
  ::inet_pton(AF_INET, GROUP, &group.sin_addr);

  const QString message_id = "urn:uuid:" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QByteArray datagram = probe(message_id);
  // Multicast may drop a datagram even on a bridge; a second copy a little
  // later (as WS-Discovery allows for UDP) makes a lost probe unlikely.
  const std::chrono::milliseconds resend_at = wait / 5;
  bool resent = false;
  const auto send = [&] {
    return ::sendto(fd, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                    reinterpret_cast<const sockaddr*>(&group),
                    sizeof group) == static_cast<ssize_t>(datagram.size());
  };
  // Only a failure of this first send ends the run; the result of the later resend is not looked
  // at, since answers to the first copy can still arrive.
  if (!send()) {
    result.error = socket_error("sending the probe");
    ::close(fd);
    return result;
  }
  QElapsedTimer timer;
  timer.start();
  // Larger than any UDP payload over IPv4, so no answer is cut short.
  QByteArray buffer(65536, '\0');
  while (timer.elapsed() < wait.count()) {
    if (!resent && timer.elapsed() >= resend_at.count()) {
      send();
      resent = true;
    }
    // Wakes for the resend first, then for the end: with a wait of 2000 ms, poll sleeps until 400
    // ms, then until 2000 ms. The minimum of 1 ms matters because a negative timeout would make
    // poll block without limit.
    const qint64 until = resent ? wait.count() : resend_at.count();
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(std::max<qint64>(until - timer.elapsed(), 1))) <= 0)
      continue;
    const ssize_t n = ::recv(fd, buffer.data(), static_cast<size_t>(buffer.size()), 0);
    if (n <= 0) continue;
    // Passes on just the n bytes received; the rest of the buffer would break the XML.
    if (const auto found = matches(buffer.left(n), message_id)) {
      for (const QString& xaddr : *found)
        if (!result.xaddrs.contains(xaddr)) result.xaddrs << xaddr;
    }
  }
  ::close(fd);
  return result;
}

}  // namespace corvexa::devsim
