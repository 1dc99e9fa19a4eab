/*
 * Shows a class name above its icon and keeps one selected flag, mirrored into a style property. A
 * user's click flips the flag through set_selected and then emits the signal, while a direct call
 * to set_selected emits nothing, so an owner can set many tiles without being called back for
 * each.
 */
#include "pipelines/models/detection_class_small_widget.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "config/config_constants.h"
#include "pipelines/models/class_icon.h"
#include "widgets/click_gesture.h"
#include "widgets/stylable.h"

namespace corvexa::pipelines {

namespace {
const QSize ICON = config::DEFAULT_SMALL_WIDGET_SIZE / 3;
}

DetectionClassSmallWidget::DetectionClassSmallWidget(const QString& class_id,
                                                     const QString& class_name, bool selectable,
                                                     QWidget* parent)
    : QFrame(parent),
      class_id_(class_id),
      class_name_(class_name),
      selectable_(selectable),
      name_(new QLabel(class_name, this)),
      icon_(new QLabel(this)) {
  setObjectName("DetectionClassSmallWidget");
  auto* layout = new QVBoxLayout(this);
  name_->setAlignment(Qt::AlignCenter);
  icon_->setAlignment(Qt::AlignCenter);
  icon_->setFixedSize(ICON);
  icon_->setPixmap(class_icon_pixmap(class_name, ICON));
  layout->addWidget(name_);
  layout->addWidget(icon_, 0, Qt::AlignHCenter);
  setToolTip(tr("Class %1: %2").arg(class_id, class_name));
  // The property needs its first value here, as set_selected returns early when asked for the
  // state it already has.
  setProperty("selected", false);
}

void DetectionClassSmallWidget::set_selected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  set_stylable_element_property(this, "selected", selected);
}

void DetectionClassSmallWidget::mousePressEvent(QMouseEvent* event) { click_.press(event); }

void DetectionClassSmallWidget::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = click_.release(event, *this);
  // Tested after the gesture has seen the release, so press and release stay paired on
  // unselectable tiles too.
  if (!click || !selectable_) return;
  set_selected(!selected_);
  Q_EMIT selection_changed(this, selected_);
}

}  // namespace corvexa::pipelines
