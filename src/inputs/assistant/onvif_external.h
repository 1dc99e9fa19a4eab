#pragma once
// The assistant's "via device" ONVIF panel: discovery and the stream listing
// asked of the device through its API, which runs them on its own network.
// Event-loop thread only; the device's answers arrive there.

#include "inputs/assistant/onvif_backend.h"
#include "inputs/assistant/onvif_panel.h"

namespace corvexa::inputs {

class ONVIF_external : public OnvifPanel {
  Q_OBJECT
public:
  explicit ONVIF_external(DeviceOnvifBackend backend, QWidget* parent = nullptr);

protected:
  void search() override;
  void get_streams() override;

private:
  // Wraps a handler so that it runs only while the panel exists and the
  // answer still counts.
  DeviceOnvifBackend::Answer guarded(void (ONVIF_external::*handler)(const QJsonObject&));
  void search_answered(const QJsonObject& answer);
  void listing_answered(const QJsonObject& answer);

  DeviceOnvifBackend backend_;
};

}  // namespace corvexa::inputs
