/*
 * Ties a titled text field to one property: show_value() brings the document's value in, and
 * finished editing stores the text. While the user types, the title's colour tells what the
 * validator thinks; restore_ ends a short flash by applying after_flash_. Without a validator the
 * title keeps its colour.
 */
#include "config/line_edit_active.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QValidator>

#include "config/raw_config_parser_notifable.h"

namespace corvexa::config {

namespace {
// How long a lime or red title lasts, in milliseconds.
constexpr int FLASH_MS = 1000;
}

LineEditActive::LineEditActive(QWidget* parent, ConfigurationManager* manager,
                               const QString& config_name, const QString& section,
                               const QString& prop, const QString& fallback, const QString& title,
                               const QString& text, const QString& placeholder)
    : BoundEditor(parent, manager, config_name, section, prop, fallback),
      title_(new QLabel(title, this)),
      edit_(new QLineEdit(text, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(title_);
  layout->addWidget(edit_);
  edit_->setPlaceholderText(placeholder);
  restore_.setSingleShot(true);
  restore_.setInterval(FLASH_MS);
  connect(&restore_, &QTimer::timeout, this, [this] { set_title_colour(after_flash_); });
  // With a validator set, Qt sends this only for acceptable text, so the slot stores without
  // checking again.
  connect(edit_, &QLineEdit::editingFinished, this, &LineEditActive::on_editing_finished);
  // textEdited comes from the user's typing, not from setText(), so show_value() causes no flash.
  connect(edit_, &QLineEdit::textEdited, this, &LineEditActive::on_text_edited);
  connect(edit_, &QLineEdit::inputRejected, this, &LineEditActive::on_input_rejected);
}

void LineEditActive::set_validator(const QValidator* validator) { edit_->setValidator(validator); }

void LineEditActive::show_value(RawConfigParserNotifable& document) {
  const QString value = document.get(section(), prop(), fallback().toString());
  // setText() moves the cursor to the end and clears the undo history, so equal text is left
  // alone.
  if (edit_->text() != value) edit_->setText(value);
}

void LineEditActive::set_title_colour(const QString& colour) {
  title_->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1").arg(colour));
}

void LineEditActive::on_text_edited(const QString& text) {
  const QValidator* validator = edit_->validator();
  if (!validator) return;
  // validate() may change both arguments; copies keep the field as typed.
  QString copy = text;
  int position = edit_->cursorPosition();
  if (validator->validate(copy, position) == QValidator::Acceptable) {
    set_title_colour(QStringLiteral("lime"));
    after_flash_.clear();
    // Restarts a running timer, so the lime lasts until a full second after the last acceptable
    // edit.
    restore_.start();
  } else {
    // A restore still pending from a lime flash would wipe out the gold, which has to last while
    // the text is unacceptable.
    restore_.stop();
    set_title_colour(QStringLiteral("gold"));
  }
}

void LineEditActive::on_input_rejected() {
  if (!edit_->validator()) return;
  set_title_colour(QStringLiteral("red"));
  // Red gives way to gold, which stays until an edit is acceptable.
  after_flash_ = QStringLiteral("gold");
  restore_.start();
}

void LineEditActive::on_editing_finished() {
  // A failed write (a document that went away, a section removed meanwhile)
  // is dropped without a message: the field keeps the text for another try.
  store(edit_->text(), true);
}

}  // namespace corvexa::config
