/*
 * Draws one input as a tile and keeps its selected state. New values arrive through the
 * constructor or update_data(), and show_data() turns them into texts, marks, tooltip and style
 * properties before draw_icon() picks the picture. A click toggles the selection and emits
 * selection_changed, whereas set_selected() changes it silently. A style change from outside leads
 * back to draw_icon(), while showing_ keeps the tile's own property changes from doing so.
 */
#include "inputs/editor/input_small_widget.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include "config/config_constants.h"
#include "config/configuration_manager.h"
#include "inputs/editor/input_constants.h"
#include "widgets/click_gesture.h"
#include "widgets/stylable.h"

namespace corvexa::inputs {

InputSmallWidget::InputSmallWidget(const InputTileData& data, config::ConfigurationManager* manager,
                                   bool selectable, QSize preferred_size, QWidget* parent)
    : QFrame(parent),
      data_(data),
      manager_(manager),
      selectable_(selectable),
      preferred_size_(preferred_size),
      name_(new QLabel(this)),
      icon_(new QLabel(this)),
      rec_(new QLabel(tr("rec"), this)),
      smart_rec_(new QLabel(tr("smart rec"), this)) {
  setObjectName("InputSmallWidget");
  auto* layout = new QVBoxLayout(this);
  name_->setWordWrap(true);
  name_->setAlignment(Qt::AlignCenter);
  icon_->setAlignment(Qt::AlignCenter);
  icon_->setFixedSize(icon_size());
  layout->addWidget(name_);
  layout->addWidget(icon_, 0, Qt::AlignHCenter);
  auto* marks = new QHBoxLayout;
  marks->addWidget(rec_);
  marks->addStretch(1);
  marks->addWidget(smart_rec_);
  layout->addLayout(marks);
  setFixedWidth(preferred_size_.width());
  // The preferred height counts only through the icon, which is half the preferred size. At 148 by
  // 148 the icon is 74 by 74; with a font height of 16 and a spacing of 6 the tile is 148 wide and
  // 74 + 16 + 18 = 108 high.
  setFixedHeight(icon_size().height() + fontMetrics().height() + 3 * layout->spacing());
  show_data();
}

void InputSmallWidget::set_selected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  // Qt does not apply style sheet rules again when a dynamic property changes, so a tile that is
  // already polished goes through the helper. Before that, setting the property is enough.
  if (testAttribute(Qt::WA_WState_Polished))
    set_stylable_element_property(this, "selected", selected);
  else
    setProperty("selected", selected);
}

// The selection is not part of the data and survives the update.
void InputSmallWidget::update_data(const InputTileData& data) {
  data_ = data;
  show_data();
}

void InputSmallWidget::show_data() {
  name_->setText(data_.input_name);
  rec_->setVisible(data_.recording);
  smart_rec_->setVisible(data_.smart_recording);
  setToolTip(QStringLiteral("%1\n%2\n%3\n%4")
                 .arg(tr("Input name: %1").arg(data_.input_name),
                      tr("Input type: %1").arg(input_type_label(data_.input_type)),
                      data_.enable ? tr("Input is enabled") : tr("Input is not enabled"),
                      tr("Input id: %1").arg(data_.input_id)));
  // Setting the two properties may bring a StyleChange for each, and changeEvent() would then draw
  // the icon before the final draw_icon() below.
  showing_ = true;
  if (testAttribute(Qt::WA_WState_Polished)) {
    set_stylable_element_property(this, "enable", data_.enable);
    set_stylable_element_property(this, "problem", data_.problem);
  } else {
    // Not polished yet: the first polish reads the properties anyway.
    setProperty("enable", data_.enable);
    setProperty("problem", data_.problem);
  }
  showing_ = false;
  draw_icon();
}

// Tries the stream's background first, for the URI and RTSP types only, then the icon of the type,
// then the default icon. The flag is cleared at the start, so it ends up true only on the path
// that sets the picture.
void InputSmallWidget::draw_icon() {
  shows_background_ = false;
  if (data_.input_type == URI_TYPE || data_.input_type == RTSP_TYPE) {
    const auto background = config::ConfigurationManager::get_configuration_stream_background_name(
        manager_.data(), data_.input_id);
    if (background) {
      const QPixmap picture(*background);
      // A file that is missing or not a readable picture gives a null pixmap and falls through to
      // the icon.
      if (!picture.isNull()) {
        // Fits the picture into the icon without distorting it: 1920 by 1080 in a 74 by 74 icon
        // becomes 74 wide and 41 high.
        icon_->setPixmap(
            picture.scaled(icon_size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        shows_background_ = true;
        return;
      }
    }
  }
  // Type 1, for example, asks for "input_1.svg".
  QString icon = QStringLiteral("input_%1.svg").arg(data_.input_type);
  if (!QFileInfo::exists(get_stylable_path(icon)))
    icon = QString::fromLatin1(config::DEFAULT_CLASS_ICON);
  icon_->setPixmap(get_stylable_icon(icon).pixmap(icon_size()));
}

void InputSmallWidget::mousePressEvent(QMouseEvent* event) { click_.press(event); }

void InputSmallWidget::mouseReleaseEvent(QMouseEvent* event) {
  // The gesture gets its release before selectable_ is tested, so a press is followed by its
  // release on tiles that cannot be selected too.
  const bool click = click_.release(event, *this);
  if (!click || !selectable_) return;
  // Changed before the signal, so a receiver that asks is_selected() gets the same value as the
  // argument.
  set_selected(!selected_);
  Q_EMIT selection_changed(this, selected_);
}

void InputSmallWidget::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  // A theme change comes as a new style sheet; the themed icon follows it.
  if (event->type() == QEvent::StyleChange && !showing_) draw_icon();
}

}  // namespace corvexa::inputs
