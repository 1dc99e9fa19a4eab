/*
 * Shows a stored colour on a button and lets the user pick another in a dialog. Both the text read
 * by show_value() and the dialog's result end in set_color(), which repaints the button and hands
 * over to on_color_changed() to store and announce. A shown colour that differs from the current
 * one is therefore stored as well. The fallback text fixes the stored form for the editor's whole
 * life.
 */
#include "config/color_button_active.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "config/color_format.h"
#include "config/raw_config_parser_notifable.h"

namespace corvexa::config {

namespace {
constexpr int BUTTON_SIZE = 32;
}

ColorButtonActive::ColorButtonActive(QWidget* parent, ConfigurationManager* manager,
                                     const QString& config_name, const QString& section,
                                     const QString& prop, const QString& fallback,
                                     const QString& title)
    : BoundEditor(parent, manager, config_name, section, prop, fallback),
      button_(new QPushButton(this)),
      title_(new QLabel(title, this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  layout->addWidget(title_, 1);
  button_->setFixedSize(BUTTON_SIZE, BUTTON_SIZE);
  connect(button_, &QPushButton::clicked, this, &ColorButtonActive::choose_color);
}

bool ColorButtonActive::hex_form() const {
  return fallback().toString().contains(QLatin1String("0x"));
}

bool ColorButtonActive::float_form() const {
  return fallback().toString().contains(QLatin1Char(';'));
}

// QWidget::setEnabled is not virtual, so this version runs only when called through the editor's
// own type.
void ColorButtonActive::setEnabled(bool enabled) {
  QWidget::setEnabled(enabled);
  button_->setEnabled(enabled);
}

void ColorButtonActive::choose_color() {
  if (waiting_to_delete()) return;
  // Our own dialog: the native ones cannot edit the alpha channel everywhere.
  const QColor chosen =
      QColorDialog::getColor(color_.isValid() ? color_ : QColor(Qt::white), this, QString(),
                             QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
  // Cancelling the dialog returns an invalid colour, which leaves the stored one untouched.
  if (chosen.isValid()) set_color(chosen);
}

void ColorButtonActive::set_color(const QColor& colour) {
  // Stops the cycle of showing, storing and announcing once the colour is the current one.
  if (colour == color_) return;
  color_ = colour;
  // Style sheets take alpha first: opaque red is "#ffff0000" here but "0xff0000ff" in the
  // document.
  button_->setStyleSheet(
      colour.isValid() ? QStringLiteral("background-color: %1").arg(colour.name(QColor::HexArgb))
                       : QString());
  on_color_changed();
}

void ColorButtonActive::show_value(RawConfigParserNotifable& document) {
  const QString text = document.get(section(), prop(), fallback().toString());
  QColor colour;
  if (hex_form())
    colour = color_from_hex(text);
  else if (float_form())
    colour = color_from_str(text);
  // A text that is no colour leaves the button as it is.
  if (colour.isValid()) set_color(colour);
}

void ColorButtonActive::on_color_changed() {
  if (waiting_to_delete()) return;
  // The hexadecimal form is tested first here and in show_value(), so a fallback matching both
  // forms is read and written alike.
  if (hex_form() && color_.isValid())
    store(color_to_hex(color_));
  else if (float_form() && color_.isValid())
    store(color_to_str(color_));
  else
    announce();
}

}  // namespace corvexa::config
