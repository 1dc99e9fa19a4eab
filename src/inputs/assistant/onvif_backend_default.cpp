// The PC side of the assistant on the inputs area's ONVIF client.

#include <exception>

#include "inputs/assistant/onvif_backend.h"
#include "inputs/onvif/onvif_camera.h"
#include "inputs/onvif/onvif_error.h"
#include "inputs/onvif/ws_discovery.h"

namespace corvexa::inputs {

namespace {

// A camera answers the stream URI of each profile, cast and protocol in its
// own request; eight at a time keeps a camera with many profiles from taking
// tens of seconds, which is what the operator waits for.
constexpr int LISTING_CONCURRENCY = 8;

}  // namespace

OnvifBackend default_onvif_backend() {
  OnvifBackend backend;
  backend.discover = [] { return onvif::discover_network_video_transmitters(); };
  backend.list_streams = [](const QString& address, const QString& user, const QString& password) {
    onvif::CameraOptions options;
    options.concurrency = LISTING_CONCURRENCY;
    onvif::Camera camera(address, options);
    OnvifListing listing;
    if (const auto streams = camera.get_streams(user, password)) {
      listing.streams = streams->to_json();
      return listing;
    }
    listing.not_authorized = camera.failure() == onvif::CameraFailure::not_authorized;
    listing.error = camera.error();
    return listing;
  };
  return backend;
}

}  // namespace corvexa::inputs
