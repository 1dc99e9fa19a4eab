/*
 * Builds a page of address fields, number fields, switches and a substream list, and moves their
 * values to and from one stream's keys. fill_fields loads the controls from the document. Edits go
 * back on two paths: the text fields share store_fields, while a switch or the list writes just
 * its own key at once. The constructor adds the controls from top to bottom, so its order of calls
 * is the order on screen.
 */
#include "inputs/editor/input_type_rtsp.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/raw_config_parser_notifable.h"
#include "inputs/editor/checked_field_colours.h"
#include "inputs/editor/input_constants.h"
#include "inputs/editor/url_validator.h"
#include "shell/toggle_switch.h"

namespace corvexa::inputs {

InputTypeRTSP::InputTypeRTSP(const InputTypePageContext& context, QWidget* parent)
    : InputTypePage(context, parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The same labels title the address fields and fill the substream list, so at least three are
  // needed and their order matters: choosing the third entry stores 2.
  const QStringList& labels = RTSP_SUBSTREAMS();
  uri_ = add_field(labels.at(0), true);
  uri_help_ = help_button(QString::fromLatin1(KEY_URI), uri_);
  // add_field returns only the line edit; its parent is the row widget, whose layout takes the
  // help button to the right of the field.
  uri_->parentWidget()->layout()->addWidget(uri_help_);
  uri_l_ = add_field(labels.at(1), true);
  uri_l_help_ = help_button(QString::fromLatin1(KEY_URI_L), uri_l_);
  uri_l_->parentWidget()->layout()->addWidget(uri_l_help_);
  uri_t_ = add_field(labels.at(2), true);
  smart_rec_ = add_switch(tr("Smart recording"), KEY_SMART_REC_ENABLE);
  rec_ = add_switch(tr("Recording"), KEY_REC_ENABLE);
  segment_ = add_field(tr("Time length of one recorded video-segment"), false);
  segment_->setValidator(new QIntValidator(MIN_REC_SEGMENT_TIME, MAX_REC_SEGMENT_TIME, segment_));
  layout->addWidget(new QLabel(tr("Recorded substream"), this));
  rec_type_ = new QComboBox(this);
  rec_type_->addItems(labels);
  layout->addWidget(rec_type_);
  // Connected after addItems, because filling an empty list moves its index from -1 to 0 and would
  // otherwise store 0 during construction. An index of -1 means no entry and is not stored.
  connect(rec_type_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && write(KEY_REC_TYPE, index)) announce();
  });
  drop_ = add_field(tr("Drop frame interval"), false);
  drop_->setValidator(new QIntValidator(MIN_DROP_FRAME_INTERVAL, MAX_DROP_FRAME_INTERVAL, drop_));
  auto* drop_note = new QLabel(
      tr("Use drop frame interval to reduce input framerate. Interval to drop the frames, e.g. a "
         "value of 5 means the decoder receives every fifth frame, and others are dropped. This "
         "parameter is not applied on Recording."),
      this);
  drop_note->setWordWrap(true);
  layout->addWidget(drop_note);
  alert_ = add_switch(tr("Produce system alert when problem"), KEY_ALERT_ABOUT_STATUS);
  layout->addStretch(1);
}

// Needs the page's layout to be installed already, since label and row are appended through
// layout(). The row is a widget of its own so that the constructor can add a button to it.
QLineEdit* InputTypeRTSP::add_field(const QString& title, bool url_check) {
  auto* label = new QLabel(title, this);
  layout()->addWidget(label);
  auto* row = new QWidget(this);
  auto* row_layout = new QHBoxLayout(row);
  row_layout->setContentsMargins(0, 0, 0, 0);
  auto* field = new QLineEdit(row);
  row_layout->addWidget(field, 1);
  layout()->addWidget(row);
  if (url_check) field->setValidator(new UrlValidator(field));
  // The number fields get their validators later; the colouring asks at each keystroke.
  colour_title_by_check(field, label);
  connect(field, &QLineEdit::editingFinished, this, &InputTypeRTSP::store_fields);
  return field;
}

// The lambda keeps the key as a bare pointer, so the key must outlive the switch; the constructor
// passes constants. The state is stored as 1 or 0.
shell::ToggleSwitch* InputTypeRTSP::add_switch(const QString& title, const char* key) {
  auto* row = new QWidget(this);
  auto* row_layout = new QHBoxLayout(row);
  row_layout->setContentsMargins(0, 0, 0, 0);
  auto* toggle = new shell::ToggleSwitch(row);
  row_layout->addWidget(toggle);
  row_layout->addWidget(new QLabel(title, row), 1);
  layout()->addWidget(row);
  connect(toggle, &shell::ToggleSwitch::clicked, this, [this, key](bool checked) {
    if (write(key, checked ? 1 : 0)) announce();
  });
  return toggle;
}

void InputTypeRTSP::fill_fields(config::RawConfigParserNotifable& document) {
  uri_->setText(stream_text(document, KEY_URI));
  uri_l_->setText(stream_text(document, KEY_URI_L));
  uri_t_->setText(stream_text(document, KEY_URI_T));
  smart_rec_->setChecked(stream_int(document, KEY_SMART_REC_ENABLE, 0) != 0);
  rec_->setChecked(stream_int(document, KEY_REC_ENABLE, 0) != 0);
  segment_->setText(
      QString::number(stream_int(document, KEY_REC_SEGMENT_TIME, MIN_REC_SEGMENT_TIME)));
  // A validator does not stop setText: a stored number outside the range is still shown, and
  // store_fields then leaves its key as it was.
  drop_->setText(QString::number(stream_int(document, KEY_DROP_FRAME_INTERVAL, 0)));
  alert_->setChecked(stream_int(document, KEY_ALERT_ABOUT_STATUS, 0) != 0);
  // The range is checked as qint64 before narrowing to int. With three entries a stored 2 is kept,
  // while 3 or -1 selects entry 0.
  const qint64 rec_type = stream_int(document, KEY_REC_TYPE, 0);
  // Moving the list stores its new entry (see the constructor).
  rec_type_->setCurrentIndex(rec_type >= 0 && rec_type < rec_type_->count() ? int(rec_type) : 0);
}

void InputTypeRTSP::store_fields() {
  if (!stream_cfg()) return;
  write(KEY_URI, uri_->text());
  write(KEY_URI_L, uri_l_->text());
  write(KEY_URI_T, uri_t_->text());
  // A number field still being typed (empty, out of range) keeps what is
  // stored: the device's services read these keys as whole numbers.
  if (segment_->hasAcceptableInput()) write(KEY_REC_SEGMENT_TIME, segment_->text().toInt());
  if (drop_->hasAcceptableInput()) write(KEY_DROP_FRAME_INTERVAL, drop_->text().toInt());
  // One announcement covers the whole group of writes, whatever each of them returned.
  announce();
}

}  // namespace corvexa::inputs
