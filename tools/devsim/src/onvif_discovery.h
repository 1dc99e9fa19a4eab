#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace corvexa::devsim {

// WS-Discovery as the device does it for the console: one Probe for
// NetworkVideoTransmitter to 239.255.255.250:3702 on the device's network
// interface (its loopback when none is named), then the service addresses
// (XAddrs) of every ProbeMatches that relates to it, until the wait is over.
// Blocking; any thread.
class OnvifDiscovery {
public:
  struct Result {
    QStringList xaddrs;  // in the order the cameras answered, each once
    QString error;       // set when the probe could not be sent at all
  };

  explicit OnvifDiscovery(QString iface, int port = 3702) : iface_(std::move(iface)), port_(port) {}

  Result run(std::chrono::milliseconds wait) const;

  static QByteArray probe(const QString& message_id);
  // The XAddrs of a ProbeMatches relating to `message_id`; nullopt for any
  // other datagram.
  static std::optional<QStringList> matches(const QByteArray& datagram, const QString& message_id);

private:
  QString iface_;
  int port_;
};

}  // namespace corvexa::devsim
