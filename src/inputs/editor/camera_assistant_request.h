#pragma once
// What a "Help me" button hands to whoever opens the camera setup assistant:
// the stream document, which key the assistant fills, and how the page takes
// the result back. The window's maker supplies the opener; without one the
// buttons do nothing. Event-loop thread only.

#include <QString>
#include <functional>

class QWidget;

namespace corvexa::config {
class ConfigurationManager;
class RawConfigParserNotifable;
}  // namespace corvexa::config

namespace corvexa::inputs {

struct CameraAssistantRequest {
  config::ConfigurationManager* manager = nullptr;
  QString key;  // "uri" or "uri_l"
  config::RawConfigParserNotifable* document = nullptr;
  QWidget* parent = nullptr;
  // Reads the key from the document into the page's field again.
  std::function<void()> done;
};

using CameraAssistantOpener = std::function<void(const CameraAssistantRequest&)>;

}  // namespace corvexa::inputs
