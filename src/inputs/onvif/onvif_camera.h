#pragma once
// An ONVIF camera asked for its stream addresses: device information, the
// media service, its profiles and the URI of every profile, cast and protocol.
//
// Threads: get_streams() blocks (every call bounded by the time-outs) and is
// made from a worker thread; one Camera serves one thread at a time. The
// GetStreamUri calls it fans out run on a pool of its own, joined before it
// returns; failure() and error() describe the last get_streams().

#include <QJsonArray>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

#include "http/http_request.h"
#include "inputs/onvif/camera_failure.h"

namespace corvexa::inputs::onvif {

struct CameraStream {
  QString profile;   // the profile's token
  QString cast;      // RTP-Unicast, RTP-Multicast
  QString protocol;  // TCP, UDP, RTSP, HTTP
  QString uri;
};

struct CameraStreams {
  QString manufacturer, model, serial_number;
  QList<CameraStream> streams;  // by profile, then cast, then protocol, in that order
  // One record per stream, as the assistant lists them: {"profile", "cast",
  // "protocol", "URI", "Manufacturer", "Model", "Serial Number"}.
  QJsonArray to_json() const;
};

struct CameraOptions {
  http::Timeouts timeouts{std::chrono::milliseconds(3000), std::chrono::milliseconds(5000)};
  int concurrency = 1;  // GetStreamUri calls in flight at once (each on its own connection)
};

class Camera {
public:
  // address: "host", "host:port" or a device-service URL
  // ("http://host[:port]/onvif/device_service"); without a port 80, without
  // a path /onvif/device_service.
  explicit Camera(QString address, CameraOptions options = {});

  // The camera's streams, or nullopt with failure() and error() saying why.
  // A GetStreamUri that fails only leaves its stream out. An empty user
  // sends no credentials (a camera without user accounts).
  std::optional<CameraStreams> get_streams(const QString& user, const QString& password);

  CameraFailure failure() const { return failure_; }
  // One sentence naming the camera and the cause; never the password.
  QString error() const { return error_; }

private:
  std::optional<CameraStreams> fail(CameraFailure failure, const QString& error);

  QString address_;
  CameraOptions options_;
  CameraFailure failure_ = CameraFailure::none;
  QString error_;
};

}  // namespace corvexa::inputs::onvif
