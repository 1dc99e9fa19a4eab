/*
 * Sends a single probe datagram and then gathers answers on the same socket until a deadline,
 * blocking the calling thread. The probe's message id ties the two halves together: it goes out in
 * the probe, and the reader turns away answers that do not refer to it. Bad answers are logged and
 * skipped, so one faulty device does not end the search, while a failure to open the socket or
 * send the probe throws.
 */
#include "inputs/onvif/ws_discovery.h"

#include <QNetworkDatagram>
#include <QSet>
#include <QThread>
#include <QUdpSocket>
#include <QUuid>
#include <algorithm>

#include "inputs/inputs_logging.h"
#include "inputs/onvif/onvif_error.h"
#include "inputs/onvif/ws_discovery_messages.h"

namespace corvexa::inputs::onvif {
namespace {

using SteadyClock = std::chrono::steady_clock;

QString endpoint_text(const QHostAddress& address, quint16 port) {
  return address.protocol() == QAbstractSocket::IPv6Protocol
             ? QStringLiteral("[%1]:%2").arg(address.toString()).arg(port)
             : QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

}  // namespace

QStringList discover_network_video_transmitters(const DiscoveryOptions& options) {
  const QString group = endpoint_text(options.group, options.port);
  QUdpSocket socket;
  // The socket has to be of the same address family as the group it sends to.
  const bool ipv6 = options.group.protocol() == QAbstractSocket::IPv6Protocol;
  // Answers come back to the probe's source port, so any free one will do.
  if (!socket.bind(QHostAddress(ipv6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4), 0)) {
    throw OnvifError(QStringLiteral("Camera search: no UDP socket could be opened (%1)")
                         .arg(socket.errorString())
                         .toStdString());
  }
  // A new id for each search keeps answers to an earlier probe from being counted in this one.
  const QString message_id =
      QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QByteArray probe = write_probe(message_id);
  // writeDatagram returns -1 on failure, so one comparison covers both an error and a short send.
  if (socket.writeDatagram(probe, options.group, options.port) != probe.size()) {
    throw OnvifError(QStringLiteral("Camera search: the probe could not be sent to %1 (%2)")
                         .arg(group, socket.errorString())
                         .toStdString());
  }
  qCInfo(LOG_ONVIF).noquote() << "Probing" << group << "for ONVIF cameras, answers for"
                              << options.wait.count() << "ms";

  QStringList found;
  QSet<QString> seen;
  // The steady clock keeps a change of the system time from shortening or stretching the wait.
  const auto deadline = SteadyClock::now() + options.wait;
  for (;;) {
    // Queued datagrams are drained before the deadline is checked, so an answer that arrived just
    // before the end still counts.
    while (socket.hasPendingDatagrams()) {
      const QNetworkDatagram datagram = socket.receiveDatagram();
      const QString sender =
          endpoint_text(datagram.senderAddress(), quint16(datagram.senderPort()));
      QString problem;
      const auto matches = read_probe_matches(datagram.data(), message_id, &problem);
      if (!matches) {
        qCInfo(LOG_ONVIF).noquote()
            << QStringLiteral("Ignored an answer from %1: %2").arg(sender, problem);
        continue;
      }
      for (const ProbeMatch& match : *matches) {
        // Skipped before its key is recorded, so a later answer from the same device that does
        // give an address is still accepted.
        if (match.xaddrs.isEmpty()) {
          qCInfo(LOG_ONVIF).noquote()
              << QStringLiteral("Ignored the camera %1 from %2: it gave no address")
                     .arg(match.endpoint, sender);
          continue;
        }
        // A device without an endpoint is recognised by its first address instead; an empty key
        // would merge all such devices into one.
        const QString key = match.endpoint.isEmpty() ? match.xaddrs.first() : match.endpoint;
        if (seen.contains(key)) continue;
        seen.insert(key);
        found.append(match.xaddrs.first());
        qCInfo(LOG_ONVIF).noquote() << QStringLiteral("Found the camera %1 (answer from %2)")
                                           .arg(match.xaddrs.first(), sender);
      }
    }
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    // This also keeps negative values from waitForReadyRead, where -1 means waiting without limit.
    // The cast drops fractions, so 0.4 ms left counts as 0 and ends the search.
    if (remaining.count() <= 0) break;
    // A plain timeout is no error here; the loop goes round, drains once more and stops at the
    // deadline check.
    if (!socket.waitForReadyRead(int(std::max<qint64>(1, remaining.count()))) &&
        socket.error() != QAbstractSocket::SocketTimeoutError) {
      // A socket error returns at once; waiting a little keeps this from spinning.
      qCDebug(LOG_ONVIF).noquote() << "Camera search socket:" << socket.errorString();
      QThread::msleep(quint64(std::min<qint64>(50, remaining.count())));
    }
  }
  qCInfo(LOG_ONVIF).noquote() << "Camera search found" << found.size() << "cameras";
  return found;
}

}  // namespace corvexa::inputs::onvif
