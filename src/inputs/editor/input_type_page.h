#pragma once
// The base of the settings pages of the input types: the stream document the
// page edits (remembered by set_stream_cfg, which fills the fields), the
// write-and-announce step with the page as origin, and the "Help me" buttons
// that hand the document to the camera setup assistant.
// Event-loop thread only.

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "config/configuration_manager.h"
#include "inputs/editor/camera_assistant_request.h"

class QLineEdit;
class QPushButton;

namespace corvexa::inputs {

// What every page is made with.
struct InputTypePageContext {
  QPointer<config::ConfigurationManager> manager;
  CameraAssistantOpener open_assistant;
};

class InputTypePage : public QWidget {
  Q_OBJECT
public:
  InputTypePage(const InputTypePageContext& context, QWidget* parent = nullptr);

  // Remembers the document and shows its values; none is ignored.
  void set_stream_cfg(config::RawConfigParserNotifable* document);
  config::RawConfigParserNotifable* stream_cfg() const { return document_.data(); }

protected:
  virtual void fill_fields(config::RawConfigParserNotifable& document) = 0;
  // Writes the key into DEFAULT; false without a document.
  bool write(const char* key, const QVariant& value);
  // Announces the section DEFAULT with this page as origin.
  void announce();
  // "Help me" beside a field: the assistant fills `key`, then the field shows it.
  QPushButton* help_button(const QString& key, QLineEdit* field);

  InputTypePageContext context_;

private:
  QPointer<config::RawConfigParserNotifable> document_;
};

}  // namespace corvexa::inputs
