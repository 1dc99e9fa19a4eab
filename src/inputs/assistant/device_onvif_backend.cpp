/*
 * Offers the manager's two ONVIF operations as callbacks that hold it by QPointer, so they may
 * outlive it.
 */
#include <QPointer>

#include "config/configuration_manager.h"
#include "inputs/assistant/onvif_backend.h"

namespace corvexa::inputs {

DeviceOnvifBackend device_onvif_backend(config::ConfigurationManager* manager) {
  QPointer<config::ConfigurationManager> guarded(manager);
  DeviceOnvifBackend backend;
  backend.discover = [guarded](DeviceOnvifBackend::Answer answer) {
    // With no manager the caller is answered at once with an empty object, which the device panel
    // reports as no answer.
    if (!guarded) return answer({});
    guarded->get_onvif_discovery(std::move(answer));
  };
  backend.list_streams = [guarded](DeviceOnvifBackend::Answer answer, const QString& address,
                                   const QString& user, const QString& password) {
    if (!guarded) return answer({});
    guarded->get_camera_streams(std::move(answer), address, user, password);
  };
  return backend;
}

}  // namespace corvexa::inputs
