/*
 * Builds the frame shared by the parts: bold title, optional description, status line, then an
 * empty body layout for derived classes to fill.
 */
#include "eventbus/basic/basic_part.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvexa::eventbus {

BasicPart::BasicPart(const QString& title, const QString& description, const QString& member,
                     QWidget* parent)
    : QWidget(parent), title_(title), member_(member), status_(new BasicStatusLine(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 4);
  auto* heading = new QLabel(title, this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);
  if (!description.isEmpty()) {
    auto* about = new QLabel(description, this);
    about->setWordWrap(true);
    layout->addWidget(about);
  }
  layout->addWidget(status_);
  body_ = new QVBoxLayout;
  layout->addLayout(body_);
}

QStringList BasicPart::warnings() const {
  // The status line is the single source of warnings, so an information text there is not
  // reported.
  if (!status_->is_warning()) return {};
  return {kind_name() + ": " + status_->text()};
}

}  // namespace corvexa::eventbus
