#pragma once
// The WS-Discovery probe the console sends and the reading of the
// ProbeMatches cameras send back, apart from the socket so both are tested
// on their own.
//
// Threads: free functions on plain values; safe from any thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvexa::inputs::onvif {

struct ProbeMatch {
  QString endpoint;    // the device's endpoint reference address (a stable id)
  QStringList xaddrs;  // its device service addresses, in the order given
};

// A probe for dn:NetworkVideoTransmitter, identified by `message_id`
// ("urn:uuid:...").
QByteArray write_probe(const QString& message_id);

// The matches of a ProbeMatches answer to the probe `message_id`, or nullopt
// with the reason in *problem when `datagram` is not one.
std::optional<QList<ProbeMatch>> read_probe_matches(const QByteArray& datagram,
                                                    const QString& message_id,
                                                    QString* problem = nullptr);

}  // namespace corvexa::inputs::onvif
