#pragma once
// Finds the ONVIF cameras of the local network by one WS-Discovery probe
// (SOAP over UDP) for network video transmitters.
//
// Threads: blocking, from any thread, no event loop needed; each call has a
// socket of its own.

#include <QHostAddress>
#include <QStringList>
#include <chrono>

namespace corvexa::inputs::onvif {

struct DiscoveryOptions {
  QHostAddress group{QStringLiteral("239.255.255.250")};
  quint16 port = 3702;
  std::chrono::milliseconds wait{2500};  // how long answers are collected after the probe
};

// Sends the probe to the group and collects the ProbeMatches sent back to
// our socket until `wait` ends. Returns the first XAddr of every answering
// device (one per endpoint address; a repeated answer counts once), in the
// order the answers came. Answers that do not parse, or that answer another
// probe, are logged and ignored. Throws OnvifError when the socket cannot be
// opened or the probe cannot be sent.
QStringList discover_network_video_transmitters(const DiscoveryOptions& options = {});

}  // namespace corvexa::inputs::onvif
