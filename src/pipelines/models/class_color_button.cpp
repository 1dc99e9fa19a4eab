/*
 * Keeps one colour, paints it as the button's background and routes both user gestures, the dialog
 * and the right click, through choose(), which shows the colour before it emits the signal.
 */
#include "pipelines/models/class_color_button.h"

#include <QColorDialog>
#include <QMouseEvent>

namespace corvexa::pipelines {

ClassColorButton::ClassColorButton(QWidget* parent) : QPushButton(parent) {
  setFixedSize(BUTTON_SIZE, BUTTON_SIZE);
  setToolTip(tr("Left click: choose a colour, right click: clear it"));
  connect(this, &QPushButton::clicked, this, &ClassColorButton::open_dialog);
}

void ClassColorButton::show_color(const QColor& colour) {
  color_ = colour;
  // HexArgb keeps the alpha in the style; an empty style sheet restores the plain button look.
  setStyleSheet(colour.isValid()
                    ? QStringLiteral("background-color: %1").arg(colour.name(QColor::HexArgb))
                    : QString());
}

void ClassColorButton::choose(const QColor& colour) {
  show_color(colour);
  Q_EMIT color_changed(colour);
}

void ClassColorButton::open_dialog() {
  // Our own dialog: the native ones cannot edit the alpha channel everywhere.
  const QColor chosen =
      QColorDialog::getColor(color_.isValid() ? color_ : QColor(Qt::white), this, QString(),
                             QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
  // A cancelled dialog returns an invalid colour, which choose() would announce as clearing.
  if (chosen.isValid()) choose(chosen);
}

void ClassColorButton::mouseReleaseEvent(QMouseEvent* event) {
  // QPushButton emits clicked() only for the left button, so the right one is handled here;
  // letting go outside the button cancels.
  if (event->button() == Qt::RightButton && isEnabled() &&
      rect().contains(event->position().toPoint())) {
    event->accept();
    choose(QColor());
    return;
  }
  QPushButton::mouseReleaseEvent(event);
}

}  // namespace corvexa::pipelines
