/*
 * Shows the device name, a reminder and two buttons, and turns the button clicks into the signals
 * save_requested and refresh_requested. The work itself is left to whoever receives them. That
 * receiver must call save_finished or refresh_finished afterwards, which passes the end on to the
 * button's busy state.
 */
#include "inputs/editor/inputs_editor_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "inputs/editor/busy_push_button.h"

namespace corvexa::inputs {

namespace {
constexpr int NOTE_SMALLER_POINTS = 2;
}

InputsEditorHeader::InputsEditorHeader(const QJsonObject& config,
                                       std::chrono::milliseconds busy_minimum, QWidget* parent)
    : QWidget(parent) {
  QString name = config.value("name").toString();
  if (name.isEmpty()) name = QStringLiteral("unknown");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  // The heading is rich text, so the name is escaped: a device called "<b>" shows those characters
  // instead of being read as markup.
  device_ = new QLabel(QStringLiteral("<h3>%1</h3>").arg(name.toHtmlEscaped()), this);
  device_->setObjectName("inputsEditorDevice");
  top->addWidget(device_);
  top->addWidget(new QLabel(tr("input streams on device"), this));
  top->addStretch(1);
  auto* note =
      new QLabel(tr("The changes will not take effect until you press the \"Save\" button"), this);
  QFont smaller = note->font();
  // pointSize() is -1 for a font sized in pixels, and setPointSize needs a positive number. So 10
  // points become 8, while 2 or -1 stay unchanged.
  if (smaller.pointSize() > NOTE_SMALLER_POINTS)
    smaller.setPointSize(smaller.pointSize() - NOTE_SMALLER_POINTS);
  note->setFont(smaller);
  top->addWidget(note);
  layout->addLayout(top);
  auto* buttons = new QHBoxLayout;
  save_ = new BusyPushButton(tr("Save"), busy_minimum, this);
  refresh_ = new BusyPushButton(tr("Refresh"), busy_minimum, this);
  buttons->addWidget(save_);
  buttons->addWidget(refresh_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  connect(save_, &QPushButton::clicked, this, &InputsEditorHeader::save_requested);
  connect(refresh_, &QPushButton::clicked, this, &InputsEditorHeader::refresh_requested);
}

void InputsEditorHeader::save_finished() { save_->finish(); }
void InputsEditorHeader::refresh_finished() { refresh_->finish(); }

}  // namespace corvexa::inputs
