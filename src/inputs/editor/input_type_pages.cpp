/*
 * Puts a title above a text field with a help button beside it, and ties the field to the `uri`
 * key of the stream. fill_fields shows the stored text; finishing an edit writes it back, and
 * announces it only when write() returns true.
 */
#include "inputs/editor/input_type_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/raw_config_parser_notifable.h"
#include "inputs/editor/checked_field_colours.h"
#include "inputs/editor/input_constants.h"
#include "inputs/editor/url_validator.h"

namespace corvexa::inputs {

InputTypeBlack::InputTypeBlack(const InputTypePageContext& context, QWidget* parent)
    : InputTypePage(context, parent) {
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
}

InputTypeUriField::InputTypeUriField(const InputTypePageContext& context, const QString& title,
                                     bool url_check, QWidget* parent)
    : InputTypePage(context, parent), title_(new QLabel(title, this)), field_(new QLineEdit(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(title_);
  auto* row = new QHBoxLayout;
  row->addWidget(field_, 1);
  help_ = help_button(QString::fromLatin1(KEY_URI), field_);
  row->addWidget(help_);
  layout->addLayout(row);
  layout->addStretch(1);
  // setValidator takes no ownership, so the field is also made the validator's parent and deletes
  // it with itself.
  if (url_check) field_->setValidator(new UrlValidator(field_));
  colour_title_by_check(field_, title_);
  connect(field_, &QLineEdit::editingFinished, this, &InputTypeUriField::on_editing_finished);
}

void InputTypeUriField::fill_fields(config::RawConfigParserNotifable& document) {
  // setText does not emit editingFinished, so showing a stored value does not write it back.
  field_->setText(stream_text(document, KEY_URI));
}

void InputTypeUriField::on_editing_finished() {
  if (write(KEY_URI, field_->text())) announce();
}

}  // namespace corvexa::inputs
