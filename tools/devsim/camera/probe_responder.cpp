/*
 * Makes the camera discoverable by answering WS-Discovery probes sent to a multicast group.
 * start() opens the UDP socket, joins the group and launches a thread; run() receives datagrams
 * there, lets probe_to_answer() decide whether one concerns this camera, and sends the text from
 * probe_matches() back to the sender. The running flag and the socket are shared with that thread,
 * so stop() clears the flag and waits for the thread before it closes the socket.
 */
#include "probe_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUrl>
#include <QXmlStreamReader>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvexa::devsim::camera {

namespace {

constexpr auto DISCOVERY_NS = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
constexpr auto ADDRESSING_NS = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
constexpr auto NETWORK_NS = "http://www.onvif.org/ver10/network/wsdl";

// A stable identity per camera address and name, so a camera keeps its
// endpoint reference across restarts like a real one keeps its own.
QString endpoint_for(const CameraOptions& options) {
  // A version 5 UUID is a hash of this space and the string below, so equal input gives an equal
  // identity. Changing the space or the string's format would give every camera a new one.
  const QUuid space("{6ba7b811-9dad-11d1-80b4-00c04fd430c8}");
  return QUuid::createUuidV5(
             space, QString("%1:%2/%3").arg(options.bind).arg(options.http_port).arg(options.name))
      .toString(QUuid::WithoutBraces);
}

}  // namespace

// The endpoint is computed from the member, as the parameter has been moved from by then. Members
// are initialised in the order of their declaration, so options_ must stay declared before
// endpoint_.
ProbeResponder::ProbeResponder(CameraOptions options)
    : options_(std::move(options)),
      endpoint_("urn:uuid:" + endpoint_for(options_)),
      instance_(QString::number(QDateTime::currentSecsSinceEpoch())) {}

// Destroying a thread that is still joinable would end the process. stop() can run more than once,
// so an earlier explicit call does no harm.
ProbeResponder::~ProbeResponder() { stop(); }

bool ProbeResponder::start(QString* error) {
  // The message is built before close(), which could overwrite errno. Resetting the socket to -1
  // keeps stop() from closing the same descriptor again.
  const auto fail = [&](const char* what) {
    if (error) *error = QString("%1: %2").arg(what, std::strerror(errno));
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    return false;
  };
  socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (socket_ < 0) return fail("socket");
  const int yes = 1;
  // Several cameras may share one namespace (the loopback tests), and every
  // one of them must see each probe.
  ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  timeval timeout{0, 300'000};  // lets stop() end the loop quickly
  ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(options_.discovery_port));
  // Probes are addressed to the group, not to the camera, so the socket listens on any address;
  // the interface is chosen when joining the group below.
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
    return fail("bind");
  ip_mreqn request{};
  ::inet_pton(AF_INET, GROUP, &request.imr_multiaddr);
  // inet_pton() returns 0 for text that is no IPv4 address and leaves errno alone, so a reason is
  // set by hand. A host name such as "localhost" is refused here too.
  if (::inet_pton(AF_INET, options_.bind.toLatin1().constData(), &request.imr_address) != 1) {
    errno = EINVAL;
    return fail("the bind address is not IPv4");
  }
  if (::setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) != 0)
    return fail("joining 239.255.255.250");
  // Must be set before the thread starts, or run() could find it false and return at once.
  running_ = true;
  thread_ = std::thread([this] { run(); });
  return true;
}

// The thread uses the socket until it has ended, so the join comes before the close. With no
// traffic it takes about 0.3 s at most, the receive timeout.
void ProbeResponder::stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

// Returns the MessageID that the reply must refer to, or nothing if the datagram deserves no
// reply. A probe with no Types element, or an empty one, asks for any device and is answered.
std::optional<QString> ProbeResponder::probe_to_answer(const QByteArray& datagram) {
  QXmlStreamReader reader(datagram);
  // Prefixes in scope, innermost last: the Types list names its types by
  // QName, whose prefix only the declarations around it give a meaning.
  QList<QHash<QString, QString>> scopes;
  QString message_id;
  bool is_probe = false;
  bool types_seen = false;
  bool wanted = false;
  QString text;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) {
      QHash<QString, QString> declared;
      for (const auto& declaration : reader.namespaceDeclarations())
        declared.insert(declaration.prefix().toString(), declaration.namespaceUri().toString());
      // One entry is pushed per start tag, even an empty one, and one is removed per end tag, so
      // the list always matches the open elements.
      scopes << declared;
      if (reader.name() == QLatin1String("Probe") &&
          reader.namespaceUri() == QLatin1String(DISCOVERY_NS))
        is_probe = true;
      text.clear();
    } else if (reader.isCharacters()) {
      // The reader may deliver one text in several pieces, so they are collected until the end
      // tag.
      text += reader.text();
    } else if (reader.isEndElement()) {
      if (reader.name() == QLatin1String("MessageID") &&
          reader.namespaceUri() == QLatin1String(ADDRESSING_NS))
        message_id = text.trimmed();
      if (reader.name() == QLatin1String("Types") &&
          reader.namespaceUri() == QLatin1String(DISCOVERY_NS)) {
        types_seen = true;
        const QStringList types = text.simplified().split(' ', Qt::SkipEmptyParts);
        if (types.isEmpty()) wanted = true;
        for (const QString& type : types) {
          // For "dn:NetworkVideoTransmitter" the prefix is "dn" and the local name the rest.
          // Without a colon the prefix is empty, which looks up the default namespace.
          const qsizetype colon = type.indexOf(':');
          const QString prefix = colon < 0 ? QString() : type.left(colon);
          const QString local = colon < 0 ? type : type.mid(colon + 1);
          QString uri;
          // Searches from the innermost element outwards, so a prefix declared again deeper down
          // wins over the outer one.
          for (auto scope = scopes.crbegin(); scope != scopes.crend() && uri.isEmpty(); ++scope)
            uri = scope->value(prefix);
          if (local == "NetworkVideoTransmitter" && uri == QLatin1String(NETWORK_NS)) wanted = true;
        }
      }
      // Removed only after the Types list is resolved, because declarations on that element itself
      // count as well.
      scopes.removeLast();
      text.clear();
    }
  }
  // Malformed or cut-off XML is dropped even if a usable MessageID was read before the error.
  if (reader.hasError() || !is_probe || message_id.isEmpty()) return std::nullopt;
  if (types_seen && !wanted) return std::nullopt;
  return message_id;
}

QByteArray ProbeResponder::probe_matches(const QString& relates_to) {
  // The scopes form a list separated by spaces, so a space in the name would split its entry:
  // "Simulated camera" becomes "Simulated%20camera".
  const QString name = QString::fromLatin1(QUrl::toPercentEncoding(options_.name));
  const QString scopes =
      "onvif://www.onvif.org/type/video_encoder "
      "onvif://www.onvif.org/Profile/Streaming "
      "onvif://www.onvif.org/hardware/SimCam4P "
      "onvif://www.onvif.org/location/testbed "
      "onvif://www.onvif.org/name/" +
      name;
  // RelatesTo carries the probe's own MessageID so the client can match the reply; it comes from
  // the network and is therefore escaped. MessageNumber rises with each reply while InstanceId
  // stays the same for the life of this object.
  const QString xml =
      QString(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
          "xmlns:wsa=\"%1\" xmlns:d=\"%2\" xmlns:dn=\"%3\">"
          "<env:Header><wsa:MessageID>urn:uuid:%4</wsa:MessageID>"
          "<wsa:RelatesTo>%5</wsa:RelatesTo>"
          "<wsa:To>%1/role/anonymous</wsa:To>"
          "<wsa:Action>%2/ProbeMatches</wsa:Action>"
          "<d:AppSequence InstanceId=\"%6\" MessageNumber=\"%7\"/></env:Header>"
          "<env:Body><d:ProbeMatches><d:ProbeMatch>"
          "<wsa:EndpointReference><wsa:Address>%8</wsa:Address></wsa:EndpointReference>"
          "<d:Types>dn:NetworkVideoTransmitter</d:Types>"
          "<d:Scopes>%9</d:Scopes>"
          "<d:XAddrs>%10</d:XAddrs>"
          "<d:MetadataVersion>1</d:MetadataVersion>"
          "</d:ProbeMatch></d:ProbeMatches></env:Body></env:Envelope>\n")
          .arg(ADDRESSING_NS, DISCOVERY_NS, NETWORK_NS,
               QUuid::createUuid().toString(QUuid::WithoutBraces), relates_to.toHtmlEscaped(),
               instance_, QString::number(++message_number_), endpoint_, scopes.toHtmlEscaped())
          .arg(options_.service_address("/onvif/device_service"));
  return xml.toUtf8();
}

void ProbeResponder::run() {
  // Large enough for any UDP datagram over IPv4, so a probe is never cut short.
  QByteArray buffer(65536, '\0');
  while (running_) {
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const ssize_t n = ::recvfrom(socket_, buffer.data(), static_cast<size_t>(buffer.size()), 0,
                                 reinterpret_cast<sockaddr*>(&sender), &length);
    // Covers the receive timeout, errors and empty datagrams alike; each leads back to the check
    // of the running flag.
    if (n <= 0) continue;
    char from[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &sender.sin_addr, from, sizeof from);
    // Only the first n bytes belong to this datagram; the rest of the buffer may still hold an
    // earlier, longer one.
    const auto message_id = probe_to_answer(buffer.left(n));
    if (!message_id) {
      std::fprintf(stderr, "devsim_camera: ignored a datagram from %s:%d\n", from,
                   ntohs(sender.sin_port));
      continue;
    }
    // The reply goes straight to the address and port the probe came from, not to the group.
    const QByteArray answer = probe_matches(*message_id);
    ::sendto(socket_, answer.constData(), static_cast<size_t>(answer.size()), 0,
             reinterpret_cast<sockaddr*>(&sender), length);
    std::fprintf(stderr, "devsim_camera: Probe %s from %s:%d answered\n", qPrintable(*message_id),
                 from, ntohs(sender.sin_port));
  }
}

}  // namespace corvexa::devsim::camera
