#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <atomic>
#include <optional>
#include <thread>

#include "camera_options.h"

namespace corvexa::devsim::camera {

// The camera's WS-Discovery side: joins 239.255.255.250 on the interface of
// the camera's address and answers each Probe for a NetworkVideoTransmitter
// (or for any type) with a ProbeMatches sent straight back to the asker.
// Its own thread reads the socket; start() and stop() belong to the caller's.
class ProbeResponder {
public:
  explicit ProbeResponder(CameraOptions options);
  ~ProbeResponder();
  ProbeResponder(const ProbeResponder&) = delete;
  ProbeResponder& operator=(const ProbeResponder&) = delete;

  // False (with the reason) when the socket cannot be bound or the group joined.
  bool start(QString* error);
  void stop();

  // The MessageID of a Probe this camera answers, or nullopt for anything
  // else (another message, another device type, a datagram that is not XML).
  static std::optional<QString> probe_to_answer(const QByteArray& datagram);
  QByteArray probe_matches(const QString& relates_to);
  QString endpoint() const { return endpoint_; }

  static constexpr const char* GROUP = "239.255.255.250";

private:
  void run();

  CameraOptions options_;
  QString endpoint_;
  QString instance_;
  int message_number_ = 0;
  int socket_ = -1;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace corvexa::devsim::camera
