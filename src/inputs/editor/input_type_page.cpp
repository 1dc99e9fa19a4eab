/*
 * Holds what the settings pages share: the current document, writing to it and the help buttons. A
 * derived page fills its fields in fill_fields(), which set_stream_cfg() calls, and saves with
 * write() followed by announce().
 */
#include "inputs/editor/input_type_page.h"

#include <QLineEdit>
#include <QPushButton>

#include "config/raw_config_parser_notifable.h"
#include "inputs/editor/input_constants.h"
#include "inputs/inputs_logging.h"

namespace corvexa::inputs {

InputTypePage::InputTypePage(const InputTypePageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {}

// A null document leaves the previous one in place. The new one is remembered before the fields
// are filled, so it stays the target of write() even if filling stops halfway with an error.
void InputTypePage::set_stream_cfg(config::RawConfigParserNotifable* document) {
  if (!document) return;
  document_ = document;
  try {
    fill_fields(*document);
  } catch (const std::exception& error) {
    // Runs inside the manager's notifications, where an error must not escape.
    qCWarning(LOG_INPUTS).noquote()
        << "Cannot show" << document->this_config_name() << ":" << error.what();
  }
}

// Does not notify, so several writes can share one announce(). Types other than the two integer
// ones are stored as text; a bool true becomes "true".
bool InputTypePage::write(const char* key, const QVariant& value) {
  if (!document_) return false;
  const QString section = QString::fromLatin1(config::DEFAULT_SECTION);
  if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
    document_->set(section, QString::fromLatin1(key), value.toLongLong());
  else
    document_->set(section, QString::fromLatin1(key), value.toString());
  return true;
}

void InputTypePage::announce() {
  if (document_) document_->notify_changed(QString::fromLatin1(config::DEFAULT_SECTION), this);
}

// The field is captured as a plain pointer and must live as long as the button.
QPushButton* InputTypePage::help_button(const QString& key, QLineEdit* field) {
  auto* button = new QPushButton(tr(HELP_BTN), this);
  connect(button, &QPushButton::clicked, this, [this, key, field] {
    if (!context_.open_assistant || !document_) return;
    // The assistant may finish after the page, the field or the document is gone, so its callback
    // holds guarded pointers and gives up if one of them is null.
    QPointer<InputTypePage> self(this);
    QPointer<QLineEdit> target(field);
    QPointer<config::RawConfigParserNotifable> document(document_);
    context_.open_assistant(CameraAssistantRequest{
        context_.manager.data(), key, document_.data(), this, [self, target, document, key] {
          if (!self || !target || !document) return;
          target->setText(
              document->get(QString::fromLatin1(config::DEFAULT_SECTION), key, QString()));
        }});
  });
  return button;
}

}  // namespace corvexa::inputs
