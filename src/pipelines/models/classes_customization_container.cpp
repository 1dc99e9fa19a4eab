/*
 * Shows one tile per class label of a model and carries the tile edits into the model document.
 * reload_ui() is the path from document to tiles: it runs after load and change signals for this
 * model and after edits made here. An edit goes from a tile's signal to a store function, then to
 * announce(), then back through reload_ui(). Announcements carry this widget as origin, so
 * on_config_changed() ignores them and the explicit reload does the refresh. The constructor
 * creates no tiles; they appear with the first successful reload_ui().
 */
#include "pipelines/models/classes_customization_container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/models/class_values.h"
#include "pipelines/models/detection_class_edit_widget.h"
#include "pipelines/models/model_config.h"
#include "pipelines/pipelines_logging.h"
#include "playback/panel/flow_layout.h"

namespace corvexa::pipelines {

ClassesCustomizationContainer::ClassesCustomizationContainer(QWidget* parent,
                                                             config::ConfigurationManager* manager,
                                                             const QString& model_config_name,
                                                             bool editable)
    : QFrame(parent),
      manager_(manager),
      model_config_name_(model_config_name),
      editable_(editable),
      all_(new QPushButton(tr("All"), this)),
      none_(new QPushButton(tr("None"), this)),
      clear_(new QPushButton(tr("Clear customized values"), this)),
      problem_(new QLabel(this)) {
  setObjectName("ClassesCustomizationContainer");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr("Select"), this));
  top->addStretch(1);
  top->addWidget(all_);
  top->addWidget(none_);
  layout->addLayout(top);
  problem_->setObjectName("problem");
  problem_->setWordWrap(true);
  problem_->hide();
  layout->addWidget(problem_);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  flow_holder_ = new QWidget(scroll);
  flow_ = new playback::FlowLayout(flow_holder_);
  scroll->setWidget(flow_holder_);
  layout->addWidget(scroll, 1);
  layout->addWidget(clear_, 0, Qt::AlignLeft);
  // Selecting serves only the clearing here, so a view that cannot edit has no use for these
  // three.
  for (QPushButton* button : {all_, none_, clear_}) button->setEnabled(editable);
  connect(all_, &QPushButton::clicked, this, [this] { select_all(true); });
  connect(none_, &QPushButton::clicked, this, [this] { select_all(false); });
  connect(clear_, &QPushButton::clicked, this,
          &ClassesCustomizationContainer::clear_customized_values);
  // Only the manager's connections are kept for stop(); those to the buttons and tiles last as
  // long as the widgets.
  if (manager_) {
    subscriptions_ << connect(manager_, &config::ConfigurationManager::configuration_file_loaded,
                              this, &ClassesCustomizationContainer::on_config_loaded);
    subscriptions_ << connect(manager_, &config::ConfigurationManager::configuration_changed, this,
                              &ClassesCustomizationContainer::on_config_changed);
  }
}

void ClassesCustomizationContainer::stop() {
  // Clearing the list makes a second stop() do nothing. Edits made in the tiles still reach the
  // document afterwards; only outside changes go unnoticed.
  for (const auto& subscription : std::as_const(subscriptions_)) disconnect(subscription);
  subscriptions_.clear();
}

void ClassesCustomizationContainer::on_config_loaded(const QString& name) {
  if (name == model_config_name_) reload_ui();
}

void ClassesCustomizationContainer::on_config_changed(const QString& name, const QString&,
                                                      QObject* origin) {
  // Reacting to its own announcements would reload once per announced section, on top of the
  // reload the edit handler does itself.
  if (origin != this && name == model_config_name_) reload_ui();
}

void ClassesCustomizationContainer::show_problem(const QString& text) {
  problem_->setText(text);
  problem_->setVisible(!text.isEmpty());
}

void ClassesCustomizationContainer::reload_ui() {
  auto* model = manager_ ? existing_configuration(*manager_, model_config_name_) : nullptr;
  // Both failure paths leave earlier tiles as they are and only show the message.
  if (!model) {
    show_problem(tr("The model %1 cannot be read").arg(model_config_name_));
    return;
  }
  const auto labels = read_model_labels(*manager_, *model);
  if (!labels) {
    show_problem(tr("The label file of this model is missing, so its classes cannot be shown"));
    return;
  }
  show_problem({});
  for (const DetectionClassValues& values : read_class_values(*model, *labels)) {
    // tiles_ is indexed by class id. read_class_values() counts ids up from 0, so an id past the
    // last tile is exactly the next free index: with 3 tiles, class 3 becomes the fourth. Existing
    // tiles are reused, so their signals are connected only once.
    auto* tile = values.class_id < tiles_.size() ? tiles_.at(values.class_id) : add_tile(values);
    tile->update_values(values);
  }
}

DetectionClassEditWidget* ClassesCustomizationContainer::add_tile(
    const DetectionClassValues& values) {
  // Parented to the scroll area's content widget, the tile is deleted along with it; tiles_ only
  // refers to it.
  auto* tile = new DetectionClassEditWidget(values.class_id, values.class_name, values.threshold,
                                            values.border_color, values.blend_color, editable_,
                                            editable_, flow_holder_);
  connect(tile, &DetectionClassEditWidget::threshold_changed, this,
          &ClassesCustomizationContainer::on_threshold_changed);
  connect(tile, &DetectionClassEditWidget::border_changed, this,
          &ClassesCustomizationContainer::on_border_changed);
  connect(tile, &DetectionClassEditWidget::blend_changed, this,
          &ClassesCustomizationContainer::on_blend_changed);
  flow_->addWidget(tile);
  tiles_ << tile;
  return tile;
}

void ClassesCustomizationContainer::announce(const QStringList& sections) {
  auto* model = manager_ ? manager_->get_configuration(model_config_name_) : nullptr;
  if (!model) return;
  for (const QString& section : sections) model->notify_changed(section, this);
}

void ClassesCustomizationContainer::on_threshold_changed(DetectionClassEditWidget* tile,
                                                         double value) {
  auto* model = manager_ ? existing_configuration(*manager_, model_config_name_) : nullptr;
  if (!model || !editable_) return;
  const ClassEdit edit = store_class_threshold(*model, tile->class_id(), value);
  // A move within the tolerance, for a class without an own threshold, stores nothing, so there is
  // nothing to announce.
  if (!edit.changed) return;
  announce(edit.sections);
  // The stored value can differ from the tile's: with a default of 0.25, moving from an own 0.40
  // to 0.27 drops the key, and the reload reads 0.25.
  reload_ui();
}

void ClassesCustomizationContainer::on_border_changed(DetectionClassEditWidget* tile,
                                                      const QColor& colour) {
  auto* model = manager_ ? existing_configuration(*manager_, model_config_name_) : nullptr;
  if (!model || !editable_) return;
  const ClassEdit edit = store_class_border(*model, tile->class_id(), colour);
  announce(edit.sections);
  // After a cleared border the reload finds the default colour from class-attrs-all again.
  reload_ui();
}

void ClassesCustomizationContainer::on_blend_changed(DetectionClassEditWidget* tile,
                                                     const QColor& colour) {
  auto* model = manager_ ? existing_configuration(*manager_, model_config_name_) : nullptr;
  if (!model || !editable_) return;
  const ClassEdit edit = store_class_blend(*model, tile->class_id(), colour);
  // Announces the shared property section and not the class's own, since the fill colours sit in
  // one key there.
  announce(edit.sections);
  reload_ui();
}

void ClassesCustomizationContainer::select_all(bool selected) {
  for (DetectionClassEditWidget* tile : std::as_const(tiles_)) tile->set_selected(selected);
}

void ClassesCustomizationContainer::clear_customized_values() {
  auto* model = manager_ ? existing_configuration(*manager_, model_config_name_) : nullptr;
  if (!model || !editable_) return;
  // With no tile selected the list stays empty, the edit names no sections and nothing is
  // announced.
  QList<int> ids;
  for (const DetectionClassEditWidget* tile : std::as_const(tiles_))
    if (tile->is_selected()) ids << tile->class_id();
  const ClassEdit edit = clear_class_customization(*model, ids);
  announce(edit.sections);
  reload_ui();
}

}  // namespace corvexa::pipelines
