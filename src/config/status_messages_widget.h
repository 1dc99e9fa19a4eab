#pragma once
// The journal tab of the device settings windows: a read-only log view in
// which every message becomes one stamped line ("07.03 14:05 - text").
// Event-loop thread only.

#include "config/config_text_editor.h"
#include "config/status_messages_view.h"

namespace corvexa::config {

class StatusMessagesWidget : public ConfigTextEditor, public StatusMessagesView {
  Q_OBJECT
public:
  explicit StatusMessagesWidget(QWidget* parent = nullptr);

  void add_status_message(const QString& text) override;
  // Nothing runs in the background; kept for the windows' stop sequence.
  void stop() {}
};

}  // namespace corvexa::config
