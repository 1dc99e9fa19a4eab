/*
 * Shows one selectable tile per class label and turns clicks on tiles or on the two buttons into a
 * list of selected class ids. The selection lives in the tiles themselves; the id list is gathered
 * from them afresh whenever it is asked for or announced. A reload throws the old tiles away and
 * builds new ones, so pointers taken from the tile list do not survive it.
 */
#include "pipelines/models/classes_select_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/config_constants.h"
#include "config/configuration_manager.h"
#include "pipelines/models/detection_class_small_widget.h"
#include "pipelines/models/model_config.h"
#include "playback/panel/flow_layout.h"

namespace corvexa::pipelines {

ClassesSelectWidget::ClassesSelectWidget(QWidget* parent) : QFrame(parent) {
  setObjectName("ClassesSelectWidget");
  setFixedHeight(config::MULTISELECT_CLASSES_HEIGHT);
  setMinimumWidth(config::MULTISELECT_WIDTH);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr("Select"), this));
  top->addStretch(1);
  all_ = new QPushButton(tr("All"), this);
  none_ = new QPushButton(tr("None"), this);
  top->addWidget(all_);
  top->addWidget(none_);
  layout->addLayout(top);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  flow_holder_ = new QWidget(scroll);
  flow_ = new playback::FlowLayout(flow_holder_);
  scroll->setWidget(flow_holder_);
  layout->addWidget(scroll, 1);
  connect(all_, &QPushButton::clicked, this, &ClassesSelectWidget::select_all);
  connect(none_, &QPushButton::clicked, this, &ClassesSelectWidget::select_none);
}

void ClassesSelectWidget::clear_tiles() {
  // Each tile leaves the layout at once but is destroyed only when control returns to the event
  // loop, so a reload started from a tile's own signal does not delete its sender.
  for (DetectionClassSmallWidget* tile : std::as_const(tiles_)) {
    flow_->removeWidget(tile);
    tile->deleteLater();
  }
  tiles_.clear();
}

void ClassesSelectWidget::reload_ui(config::ConfigurationManager* manager, const QStringList& ids) {
  clear_tiles();
  if (!manager) return;
  const QStringList labels = get_configuration_pipeline_pgie_model_labels(*manager);
  // Only the exact one-element list counts as everything. With {"-1", "2"} just tile 2 is
  // selected, as ids come from label indexes starting at 0 and none equals -1.
  const bool everything = ids == QStringList{ALL_CLASSES_ID};
  for (int index = 0; index < labels.size(); ++index) {
    const QString id = QString::number(index);
    auto* tile = new DetectionClassSmallWidget(id, labels.at(index), true, flow_holder_);
    tile->set_selected(everything || ids.contains(id));
    connect(tile, &DetectionClassSmallWidget::selection_changed, this,
            [this] { Q_EMIT selection_changed(get_selected_ids_list()); });
    flow_->addWidget(tile);
    tiles_ << tile;
  }
}

void ClassesSelectWidget::set_all(bool selected) {
  for (DetectionClassSmallWidget* tile : std::as_const(tiles_)) tile->set_selected(selected);
  // Setting a tile is silent, so the whole change goes out as one signal, even when no tile
  // changed state.
  Q_EMIT selection_changed(get_selected_ids_list());
}

void ClassesSelectWidget::select_all() { set_all(true); }
void ClassesSelectWidget::select_none() { set_all(false); }

QStringList ClassesSelectWidget::get_selected_ids_list() const {
  QStringList ids;
  for (const DetectionClassSmallWidget* tile : tiles_)
    if (tile->is_selected()) ids << tile->class_id();
  return ids;
}

bool ClassesSelectWidget::is_all_selected() const {
  return get_selected_ids_list().size() == tiles_.size();
}

void ClassesSelectWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
void ClassesSelectWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

}  // namespace corvexa::pipelines
