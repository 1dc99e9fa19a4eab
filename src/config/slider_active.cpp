/*
 * Binds a slider and its title to one numeric key. Loading turns the stored number into a
 * position, and a changed position is turned back and handed to store, whether the user or the
 * loading code moved it. Text that is not a valid number is shown in the title until a valid value
 * replaces it.
 */
#include "config/slider_active.h"

#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "config/raw_config_parser_notifable.h"

namespace corvexa::config {

SliderActive::SliderActive(QWidget* parent, ConfigurationManager* manager,
                           const QString& config_name, const QString& section, const QString& prop,
                           double fallback, const QString& title, int minimum, int maximum,
                           bool title_as_mask, InConversion in_conversion,
                           OutConversion out_conversion)
    : BoundEditor(parent, manager, config_name, section, prop, fallback),
      title_text_(title),
      title_as_mask_(title_as_mask),
      in_(std::move(in_conversion)),
      out_(std::move(out_conversion)),
      title_(new QLabel(this)),
      slider_(new QSlider(Qt::Horizontal, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(title_);
  layout->addWidget(slider_);
  // The range is set before valueChanged is connected: a minimum of 10 moves the slider from 0 to
  // 10, and that must not be stored as an edit.
  slider_->setRange(minimum, maximum);
  slider_->setTickPosition(QSlider::TicksBelow);
  slider_->setTickInterval(tick_interval(minimum, maximum));
  show_title(QString::number(slider_->value()));
  connect(slider_, &QSlider::valueChanged, this, &SliderActive::on_value_changed);
  connect(slider_, &QSlider::sliderReleased, this, &SliderActive::on_released);
}

// Integer division, so 0 to 200 gives 4, while 0 to 20 gives 0 and is raised to 1.
int SliderActive::tick_interval(int minimum, int maximum) {
  return std::max(1, (maximum - minimum) / TICKS_COUNT);
}

void SliderActive::setEnabled(bool enabled) {
  QWidget::setEnabled(enabled);
  slider_->setEnabled(enabled);
}

void SliderActive::show_title(const QString& value_text) {
  QString text = title_text_;
  if (title_as_mask_)
    text.replace(QStringLiteral("{}"), value_text);
  else
    text += QLatin1Char(' ') + value_text;
  title_->setText(text);
}

void SliderActive::show_value(RawConfigParserNotifable& document) {
  const double stored = document.getfloat(section(), prop(), fallback().toDouble());
  const int position = in_ ? in_(stored) : static_cast<int>(std::lround(stored));
  // A position outside the range widens it instead of being clamped, which would store a different
  // number. With 0 to 100 and a stored 150 the maximum becomes 150 and the tick interval goes from
  // 2 to 3.
  if (position < slider_->minimum()) slider_->setMinimum(position);
  if (position > slider_->maximum()) slider_->setMaximum(position);
  slider_->setTickInterval(tick_interval(slider_->minimum(), slider_->maximum()));
  // A changed position runs on_value_changed at once, which writes the bare position into title
  // and tooltip. Both are therefore set again below: without a conversion, 2.4 moves the slider to
  // 2 but still reads "2.4".
  slider_->setValue(position);
  // Without a conversion the number is shown as read, fraction included.
  const QString shown =
      in_ ? QString::number(position) : RawConfigParserNotifable::format_float(stored);
  slider_->setToolTip(shown);
  show_title(shown);
}

void SliderActive::show_invalid_value(const QString& text) {
  BoundEditor::show_invalid_value(text);
  show_title(invalid_value_text(text));
  title_->setStyleSheet(QStringLiteral("color: red;"));
  slider_->setToolTip(toolTip());
}

void SliderActive::clear_invalid_value() {
  BoundEditor::clear_invalid_value();
  title_->setStyleSheet(QString());
}

// The slider emits valueChanged only when the position differs, so releasing it in place would
// leave an invalid text standing. In that state the current position is stored explicitly.
void SliderActive::on_released() {
  if (invalid_value()) on_value_changed(slider_->value());
}

void SliderActive::on_value_changed(int position) {
  slider_->setToolTip(QString::number(position));
  show_title(QString::number(position));
  // The display still follows the slider here, but a widget waiting for deletion no longer writes
  // the key.
  if (waiting_to_delete()) return;
  store(out_ ? out_(position) : QVariant(position));
}

}  // namespace corvexa::config
