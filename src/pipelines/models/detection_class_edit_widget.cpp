/*
 * Lets the user tune one class and reports each edit with the tile itself as the first argument.
 * The slider and the two colour buttons hold the current values and the getters read them back, so
 * there is no second copy to keep in step. Stored values come in through the constructor or
 * update_values, which redraw the icon after both colours are set. Selection is separate: a click
 * toggles and announces it, while set_selected alone stays silent.
 */
#include "pipelines/models/detection_class_edit_widget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "config/config_constants.h"
#include "pipelines/models/class_color_button.h"
#include "pipelines/models/class_icon.h"
#include "pipelines/models/class_values.h"
#include "widgets/click_gesture.h"
#include "widgets/stylable.h"

namespace corvexa::pipelines {

namespace {
constexpr int FRAME_WIDTH = 2;
constexpr int SLIDER_MIN = 1;
constexpr int SLIDER_MAX = 100;
const QSize TILE = config::DEFAULT_SMALL_WIDGET_SIZE;
const QSize ICON = TILE / 3;

QLabel* small_label(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  // Two points smaller than the inherited font but not below 6: 9 becomes 7, and 7 becomes 6. A
  // font sized in pixels reports -1 here and also ends at 6.
  font.setPointSizeF(std::max(6.0, font.pointSizeF() - 2));
  label->setFont(font);
  return label;
}

ClassColorButton* colour_row(QGridLayout* grid, int row, const QString& text, QWidget* parent) {
  auto* button = new ClassColorButton(parent);
  grid->addWidget(button, row, 0);
  grid->addWidget(small_label(text, parent), row, 1);
  return button;
}
}  // namespace

DetectionClassEditWidget::DetectionClassEditWidget(int class_id, const QString& class_name,
                                                   double threshold, const QColor& border_color,
                                                   const QColor& blend_color, bool selectable,
                                                   bool editable, QWidget* parent)
    : QFrame(parent),
      class_id_(class_id),
      class_name_(class_name),
      selectable_(selectable),
      editable_(editable),
      name_(new QLabel(QStringLiteral("<b>%1</b>").arg(class_name.toHtmlEscaped()), this)),
      icon_(new QLabel(this)),
      threshold_label_(new QLabel(this)),
      slider_(new QSlider(Qt::Horizontal, this)) {
  setObjectName("DetectionClassEditWidget");
  setFixedSize(TILE);
  auto* layout = new QVBoxLayout(this);
  name_->setAlignment(Qt::AlignCenter);
  layout->addWidget(name_);
  auto* middle = new QHBoxLayout;
  // The label is larger than the icon by one frame width on each side, which leaves room for the
  // border outside the picture.
  icon_->setFixedSize(ICON + QSize(2 * FRAME_WIDTH, 2 * FRAME_WIDTH));
  middle->addWidget(icon_);
  auto* buttons = new QGridLayout;
  border_ = colour_row(buttons, 0, tr("border"), this);
  blend_ = colour_row(buttons, 1, tr("fill"), this);
  middle->addLayout(buttons);
  layout->addLayout(middle);
  layout->addWidget(threshold_label_);
  slider_->setRange(SLIDER_MIN, SLIDER_MAX);
  layout->addWidget(slider_);
  for (QWidget* control : {static_cast<QWidget*>(border_), static_cast<QWidget*>(blend_),
                           static_cast<QWidget*>(slider_)})
    control->setEnabled(editable);
  setToolTip(tr("Class %1: %2").arg(class_id).arg(class_name));
  // Both setters return early when nothing changes, so the starting values have to be put on the
  // properties here.
  setProperty("selected", false);
  setProperty("customized", false);

  border_->show_color(border_color);
  blend_->show_color(blend_color);
  show_threshold(threshold);
  draw_icon();
  connect(slider_, &QSlider::valueChanged, this, &DetectionClassEditWidget::on_slider_moved);
  connect(border_, &ClassColorButton::color_changed, this, [this](const QColor& colour) {
    draw_icon();
    Q_EMIT border_changed(this, colour);
  });
  connect(blend_, &ClassColorButton::color_changed, this, [this](const QColor& colour) {
    draw_icon();
    Q_EMIT blend_changed(this, colour);
  });
}

double DetectionClassEditWidget::threshold() const { return slider_->value() / 100.0; }
const QColor& DetectionClassEditWidget::border_color() const { return border_->color(); }
const QColor& DetectionClassEditWidget::blend_color() const { return blend_->color(); }

void DetectionClassEditWidget::set_selected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  set_stylable_element_property(this, "selected", selected);
}

void DetectionClassEditWidget::set_customized(bool customized) {
  if (customized_ == customized) return;
  customized_ = customized;
  set_stylable_element_property(this, "customized", customized);
}

void DetectionClassEditWidget::update_values(const DetectionClassValues& values) {
  border_->show_color(values.border_color);
  blend_->show_color(values.blend_color);
  show_threshold(values.threshold);
  set_customized(values.customized);
  draw_icon();
}

void DetectionClassEditWidget::show_threshold(double threshold) {
  // Rounding matters: 0.29 * 100 is slightly below 29 in floating point and a plain cast would
  // give 28. Values out of range are clamped, so 0 shows as 1% and threshold() then returns 0.01.
  const int position =
      std::clamp(static_cast<int>(std::lround(threshold * 100.0)), SLIDER_MIN, SLIDER_MAX);
  showing_ = true;
  slider_->setValue(position);
  showing_ = false;
  // Set here too, because the slider sends no signal when its position stays the same, and during
  // construction it is not connected yet.
  threshold_label_->setText(tr("Min. precision %1%").arg(position));
}

void DetectionClassEditWidget::on_slider_moved(int position) {
  threshold_label_->setText(tr("Min. precision %1%").arg(position));
  if (!showing_) Q_EMIT threshold_changed(this, position / 100.0);
}

void DetectionClassEditWidget::draw_icon() {
  QPixmap canvas(icon_->size());
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  const QRect inner = canvas.rect().adjusted(FRAME_WIDTH, FRAME_WIDTH, -FRAME_WIDTH, -FRAME_WIDTH);
  // An invalid colour means cleared: no fill is painted, and the frame below is drawn transparent.
  if (blend_->color().isValid()) painter.fillRect(inner, blend_->color());
  painter.drawPixmap(inner, class_icon_pixmap(class_name_, inner.size()));
  QPen pen(border_->color().isValid() ? border_->color() : QColor(Qt::transparent));
  pen.setWidth(FRAME_WIDTH);
  painter.setPen(pen);
  // A pen of width 2 centred one pixel inside covers just the frame: on a canvas 44 pixels wide
  // the outline runs at 1 and 43 and paints 0 to 2 and 42 to 44.
  painter.drawRect(canvas.rect().adjusted(1, 1, -1, -1));
  painter.end();
  icon_->setPixmap(canvas);
}

void DetectionClassEditWidget::mousePressEvent(QMouseEvent* event) { click_.press(event); }

void DetectionClassEditWidget::mouseReleaseEvent(QMouseEvent* event) {
  // The gesture gets every release, even on a tile that cannot be selected, since it also got the
  // press.
  const bool click = click_.release(event, *this);
  if (!click || !selectable_) return;
  set_selected(!selected_);
  Q_EMIT selection_changed(this, selected_);
}

}  // namespace corvexa::pipelines
