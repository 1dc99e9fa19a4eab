/*
 * Builds a framed box with a vertical layout that callers fill through group_layout(). The group
 * type is kept only as a dynamic Qt property, so style sheet selectors and group_type() read the
 * same value. A left double-click runs the callback given at construction, if there is one.
 */
#include "config/visual_group_widget.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "config/config_constants.h"
#include "core/logging.h"
#include "widgets/stylable.h"

namespace corvexa::config {

namespace {
constexpr const char* GROUP_TYPE = "group_type";
}

VisualGroupWidget::VisualGroupWidget(QWidget* parent, const QString& group_type,
                                     const QString& title, Qt::Alignment title_alignment,
                                     DoubleClick on_double_click)
    : QFrame(parent), layout_(new QVBoxLayout(this)), on_double_click_(std::move(on_double_click)) {
  setObjectName("VisualGroupWidget");
  setFrameShape(QFrame::StyledPanel);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setProperty(GROUP_TYPE, group_type);
  // Without a title no label is made, and title_label() returns null.
  if (!title.isEmpty()) {
    title_ = new QLabel(QStringLiteral("<h3>%1</h3>").arg(title), this);
    title_->setAlignment(title_alignment);
    layout_->addWidget(title_);
  }
}

// The height of 0 leaves the frame's own height hint as it is; only the width can be raised.
QSize VisualGroupWidget::minimumSizeHint() const {
  // A floor for narrow steps; wider contents still get all the room they need.
  return QFrame::minimumSizeHint().expandedTo(QSize(STEP_MIN_WIDTH + 20, 0));
}

QString VisualGroupWidget::group_type() const { return property(GROUP_TYPE).toString(); }

void VisualGroupWidget::set_group_type(const QString& group_type) {
  set_stylable_element_property(this, GROUP_TYPE, group_type);
}

void VisualGroupWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && on_double_click_) {
    // An exception must not escape into Qt's event loop, so it ends in the log.
    try {
      on_double_click_();
    } catch (const std::exception& error) {
      qCCritical(LOG_APP) << "group double-click failed:" << error.what();
    } catch (...) {
      qCCritical(LOG_APP) << "group double-click failed with an unknown error";
    }
  }
  QFrame::mouseDoubleClickEvent(event);
}

}  // namespace corvexa::config
