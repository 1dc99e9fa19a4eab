#pragma once
// How the camera setup assistant reaches ONVIF: from the operator's PC (the
// inputs area's ONVIF client, blocking, called on a pool thread) and through
// the device (the configuration manager's operations, answered on the event
// loop). Tests put stand-ins here, which also gives them the cameras' bad
// answers.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::inputs {

// A camera's answer to a stream listing from the PC.
struct OnvifListing {
  // The streams ({"profile", "cast", "protocol", "URI", "Manufacturer",
  // "Model", "Serial Number"}); none when the listing failed.
  std::optional<QJsonArray> streams;
  // The camera refused the credentials.
  bool not_authorized = false;
  // Why the listing failed, for the operator.
  QString error;
};

// Both are blocking and run on a pool thread, never on the event loop.
struct OnvifBackend {
  // The service addresses of the network video transmitters that answered;
  // throws std::exception on failure.
  std::function<QStringList()> discover;
  std::function<OnvifListing(const QString& address, const QString& user, const QString& password)>
      list_streams;
};

// The device's answers as the configuration manager hands them over, on the
// event-loop thread: {"_status": "OK", "_items": [...]}, discovery
// {"_status": "ERR", "_error": text}, listing {"_status": <device's message>}.
struct DeviceOnvifBackend {
  using Answer = std::function<void(const QJsonObject&)>;
  std::function<void(Answer answer)> discover;
  std::function<void(Answer answer, const QString& address, const QString& user,
                     const QString& password)>
      list_streams;
};

// The inputs area's ONVIF client.
OnvifBackend default_onvif_backend();

// The manager's onvif_discovery and camera_streams operations; answers that
// arrive after the manager is gone are dropped.
DeviceOnvifBackend device_onvif_backend(config::ConfigurationManager* manager);

}  // namespace corvexa::inputs
