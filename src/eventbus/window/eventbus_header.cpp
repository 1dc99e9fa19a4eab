/*
 * Lays out the window's head in two rows, titles and reminder above the Save button, and passes
 * clicks on as save_requested. It uploads nothing itself: whoever handles the signal calls
 * set_busy() and later finish_busy().
 */
#include "eventbus/window/eventbus_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "inputs/editor/busy_push_button.h"

namespace corvexa::eventbus {

namespace {
constexpr int NOTE_FONT_SMALLER_PT = 2;
}

EventbusHeader::EventbusHeader(const QString& device_name, std::chrono::milliseconds busy_minimum,
                               QWidget* parent)
    : QWidget(parent),
      name_label_(new QLabel(this)),
      note_label_(new QLabel(
          tr("The changes will not take effect until you press the \"Save\" button"), this)),
      save_button_(new inputs::BusyPushButton(tr("Save"), busy_minimum, this)) {
  // The label shows rich text, so the name is escaped; otherwise a "<" in it would be read as
  // markup.
  name_label_->setText(QStringLiteral("<h3>%1</h3>").arg(device_name.toHtmlEscaped()));
  auto* purpose = new QLabel(tr("alerts and notifications"), this);
  QFont smaller = note_label_->font();
  // A 9 pt font becomes 7 pt. A font sized in pixels reports -1, and the lower bound keeps the
  // size positive, as setPointSizeF requires.
  smaller.setPointSizeF(std::max(1.0, smaller.pointSizeF() - NOTE_FONT_SMALLER_PT));
  note_label_->setFont(smaller);
  save_button_->setObjectName("apply_save");

  auto* titles = new QHBoxLayout;
  titles->addWidget(name_label_);
  titles->addWidget(purpose);
  titles->addStretch(1);
  titles->addWidget(note_label_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save_button_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(titles);
  layout->addLayout(buttons);
  connect(save_button_, &QPushButton::clicked, this, &EventbusHeader::save_requested);
}

void EventbusHeader::set_busy() { save_button_->set_busy(); }
void EventbusHeader::finish_busy() { save_button_->finish(); }
bool EventbusHeader::is_busy() const { return save_button_->is_busy(); }

}  // namespace corvexa::eventbus
