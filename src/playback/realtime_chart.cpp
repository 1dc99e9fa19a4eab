/*
 * Shows a series of numbers as a large current value, its minimum and maximum, and an optional bar
 * area. A sample enters through add_value or add_value_at, goes to the value label and then into
 * the area, whose kept history supplies the two extremes. manual_update covers the time between
 * samples: it redraws the bars and takes the value from the newest time slot. The area's clock
 * supplies the time for calls that pass none, and area_ stays null for STYLE_NONE.
 */
#include "playback/realtime_chart.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "core/si_units.h"
#include "playback/value_format.h"
#include "widgets/fonts.h"

namespace corvexa::playback {

namespace {

QFont value_font() {
  QFont font = default_font_mono();
  font.setPointSize(font.pointSize() + 10);
  font.setBold(true);
  return font;
}

QFont unit_font() {
  QFont font = default_font();
  // The floor of 6 also covers a font sized in pixels, for which pointSize() is -1.
  font.setPointSize(std::max(6, font.pointSize() - 2));
  font.setBold(true);
  return font;
}

}  // namespace

RealtimeChart::RealtimeChart(const QString& title, const QString& unit, bool value_recalc_si_system,
                             const QString& value_format, bool fixed_width_value, int area_style,
                             const RealtimeChartAreaSettings& settings,
                             bool keep_showing_last_value, QWidget* parent)
    : QWidget(parent),
      unit_(unit),
      value_recalc_si_system_(value_recalc_si_system),
      value_format_(value_format),
      keep_showing_last_value_(keep_showing_last_value),
      settings_(settings) {
  // The separate argument replaces the style inside settings, and must do so before build_layout
  // reads it to decide whether an area exists.
  settings_.style = area_style;
  build_layout(title, fixed_width_value);
  apply_palette_colors();
}

void RealtimeChart::build_layout(const QString& title, bool fixed_width_value) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  title_label_ = new QLabel(title, this);
  QFont title_font = default_font();
  title_font.setPointSize(title_font.pointSize() + 1);
  title_label_->setFont(title_font);
  // A hidden label takes no room in the layout, so an untitled chart starts with the value row.
  title_label_->setVisible(!title.isEmpty());
  layout->addWidget(title_label_);

  auto* row = new QHBoxLayout;
  layout->addLayout(row);

  auto* value_block = new QWidget(this);
  auto* value_layout = new QVBoxLayout(value_block);
  value_layout->setContentsMargins(0, 0, 0, 0);
  auto* value_row = new QHBoxLayout;
  value_label_ = new QLabel(value_block);
  value_label_->setFont(value_font());
  unit_label_ = new QLabel(unit_, value_block);
  unit_label_->setFont(unit_font());
  value_row->addWidget(value_label_);
  value_row->addWidget(unit_label_, 0, Qt::AlignBottom);
  value_row->addStretch();
  value_layout->addLayout(value_row);

  auto* extremes = new QGridLayout;
  min_label_ = new QLabel(value_block);
  max_label_ = new QLabel(value_block);
  extremes->addWidget(new QLabel(tr("Min"), value_block), 0, 0);
  extremes->addWidget(min_label_, 0, 1);
  extremes->addWidget(new QLabel(tr("Max"), value_block), 1, 0);
  extremes->addWidget(max_label_, 1, 1);
  extremes->setColumnStretch(2, 1);
  value_layout->addLayout(extremes);
  value_layout->addStretch();
  row->addWidget(value_block);

  if (fixed_width_value) {
    // Wide enough for the widest value the axis allows, so the area does not
    // jump sideways as values change.
    const QFontMetrics value_metrics(value_label_->font());
    const QFontMetrics unit_metrics(unit_label_->font());
    // A style may report a negative spacing, which would narrow the block.
    const int spacing = std::max(0, row->spacing());
    const int width = value_metrics.horizontalAdvance(
                          u'-' + format_value(value_format_, settings_.minimum) + u' ') +
                      unit_metrics.horizontalAdvance(unit_) + 3 * spacing;
    value_block->setFixedWidth(width);
  }

  if (settings_.style != STYLE_NONE) {
    area_ = new RealtimeChartArea(settings_, this);
    row->addWidget(area_, 1);
  }
}

QString RealtimeChart::format(double value) const {
  if (!value_recalc_si_system_) return format_value(value_format_, value);
  const auto [number, prefix] = SiUnits::convert(value);
  // The prefix is appended to the number's text, so it lands directly before the separate unit
  // label.
  return format_value(value_format_, number) + prefix;
}

void RealtimeChart::show_value(double value) { value_label_->setText(format(value)); }

void RealtimeChart::show_extremes() {
  // The extremes come from the area's raw samples, so without an area both labels stay empty.
  if (!area_) return;
  min_label_->setText(format(area_->minimum()));
  max_label_->setText(format(area_->maximum()));
}

void RealtimeChart::add_value(std::optional<double> value) {
  // An unset reading or 0 leaves the last display in place: after 5 and then 0, the label still
  // shows 5.
  if (!value || *value == 0) return;
  if (area_) {
    add_value_at(*value, area_->now());
  } else {
    show_value(*value);
  }
}

void RealtimeChart::add_value_at(double value, double now_seconds) {
  if (value == 0 || std::isnan(value)) return;
  show_value(value);
  if (!area_) return;
  area_->add_value_at(value, now_seconds);
  // Reads the area after it has stored this sample and dropped expired ones, so the extremes
  // describe the history now kept.
  show_extremes();
}

void RealtimeChart::manual_update() {
  if (area_) manual_update_at(area_->now());
}

void RealtimeChart::manual_update_at(double now_seconds) {
  if (!area_) return;
  // Redraws even without a new sample, so the bars keep moving right as time passes.
  area_->redraw_at(now_seconds);
  const double newest = area_->newest_value_at(now_seconds);
  // Samples of 0 are never stored, but an average can be 0, as with -2 and 2; the label then keeps
  // its text.
  if (newest == 0) return;
  if (std::isnan(newest)) {
    // An empty newest group means no value arrived during the last slot; the
    // rate charts prefer showing the last known figure to a drop to zero.
    if (!keep_showing_last_value_) show_value(0);
    return;
  }
  show_value(newest);
}

void RealtimeChart::clear() {
  value_label_->clear();
  min_label_->clear();
  max_label_->clear();
  if (area_) area_->clear();
}

void RealtimeChart::set_title(const QString& title) {
  title_label_->setText(title);
  title_label_->setVisible(!title.isEmpty());
}

void RealtimeChart::set_text_color(const QColor& color) {
  const QString sheet = QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb));
  // Reaches the Min and Max captions too, which have no member of their own; a label added later
  // would need its own call.
  for (QLabel* label : findChildren<QLabel*>()) label->setStyleSheet(sheet);
}

void RealtimeChart::set_line_color(const QColor& color) {
  if (area_) area_->set_line_color(color);
}

QString RealtimeChart::title() const { return title_label_->text(); }
QString RealtimeChart::value_text() const { return value_label_->text(); }
QString RealtimeChart::unit_text() const { return unit_label_->text(); }
QString RealtimeChart::min_text() const { return min_label_->text(); }
QString RealtimeChart::max_text() const { return max_label_->text(); }

void RealtimeChart::apply_palette_colors() {
  const QColor bright = palette().color(QPalette::BrightText);
  set_text_color(bright);
  set_line_color(bright);
}

void RealtimeChart::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Replaces colours set earlier through set_text_color or set_line_color with the palette's
  // bright text.
  if (event->type() == QEvent::PaletteChange) apply_palette_colors();
}

}  // namespace corvexa::playback
