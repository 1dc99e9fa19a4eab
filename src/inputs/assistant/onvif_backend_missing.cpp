// The PC side of the assistant in a build without the inputs area's ONVIF
// client: the operator is told so instead of a search that finds nothing.

#include <stdexcept>

#include "inputs/assistant/onvif_backend.h"

namespace corvexa::inputs {

namespace {

constexpr const char* NO_CLIENT = "This build has no ONVIF client";

}  // namespace

OnvifBackend default_onvif_backend() {
  OnvifBackend backend;
  backend.discover = []() -> QStringList { throw std::runtime_error(NO_CLIENT); };
  backend.list_streams = [](const QString&, const QString&, const QString&) {
    OnvifListing listing;
    listing.error = QString::fromLatin1(NO_CLIENT);
    return listing;
  };
  return backend;
}

}  // namespace corvexa::inputs
