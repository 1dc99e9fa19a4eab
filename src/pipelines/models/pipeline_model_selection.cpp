/*
 * Keeps a model tile and a chooser in step with config-file-path in one section of the pipeline
 * document. A choice made here is written, shown and then announced; changes made elsewhere arrive
 * through two manager signals and lead to the same reloads. The reference is read from the
 * document at each refresh, so the document stays the one source. The manager is held by a guarded
 * pointer and tested before use, since it may be absent or destroyed earlier.
 */
#include "pipelines/models/pipeline_model_selection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/models/model_config.h"
#include "pipelines/models/model_select_widget.h"
#include "pipelines/models/model_small_widget.h"
#include "widgets/stylable.h"

namespace corvexa::pipelines {

PipelineModelSelection::PipelineModelSelection(QWidget* parent, ModelEditorHost* host,
                                               config::ConfigurationManager* manager,
                                               const QString& section)
    : QFrame(parent), host_(host), manager_(manager), section_(section) {
  setObjectName("PipelineModelSelection");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr("Selected model"), this));
  top->addStretch(1);
  // Any section other than pgie gets the classifier lists.
  chooser_ = new ModelSelectWidget(
      nullptr, [this](const std::optional<QString>& reference) { on_model_chosen(reference); },
      section != QLatin1String(PGIE_SECTION));
  add_ = create_tool_button(this, "PipelineModelSelectionAdd", chooser_, ADD_BUTTON_SIZE,
                            ADD_BUTTON_SIZE);
  top->addWidget(add_);
  layout->addLayout(top);
  tile_holder_ = new QVBoxLayout;
  layout->addLayout(tile_holder_);
  if (manager_) {
    subscriptions_ << connect(manager_, &config::ConfigurationManager::configuration_file_loaded,
                              this, &PipelineModelSelection::on_config_loaded);
    subscriptions_ << connect(manager_, &config::ConfigurationManager::configuration_changed, this,
                              &PipelineModelSelection::on_config_changed);
  }
  // Only the tile is filled here; the chooser stays empty until reload_ui() is called or a manager
  // signal arrives.
  refresh_tile();
}

// A second call does nothing, as the list is empty by then.
void PipelineModelSelection::stop() {
  for (const auto& subscription : std::as_const(subscriptions_)) disconnect(subscription);
  subscriptions_.clear();
}

// Looks the document up without creating one. A value of blanks only is trimmed and so counts as
// no model.
QString PipelineModelSelection::current_reference() const {
  if (!manager_) return {};
  auto* pipeline =
      existing_configuration(*manager_, manager_->get_configuration_pipeline_fullname());
  return pipeline ? pipeline->get(section_, CONFIG_FILE_PATH_KEY, QString()).trimmed() : QString();
}

void PipelineModelSelection::reload_ui() {
  refresh_chooser();
  refresh_tile();
}

void PipelineModelSelection::refresh_chooser() {
  chooser_->reload_ui(manager_, current_reference());
}

void PipelineModelSelection::refresh_tile() {
  // The old tile lives on until control returns to the event loop, in case one of its own signals
  // led here. Pointers from model_tile() must not be kept across a refresh.
  if (tile_) tile_->deleteLater();
  const auto type = section_ == QLatin1String(PGIE_SECTION) ? config::ModelType::DETECTION
                                                            : config::ModelType::CLASSIFICATION;
  tile_ = new ModelSmallWidget(current_reference(), type, true, host_, this);
  tile_holder_->addWidget(tile_);
}

void PipelineModelSelection::on_model_chosen(const std::optional<QString>& reference) {
  // "Ok" without a selection leaves the section as it is and the menu open.
  if (!reference || !manager_) return;
  auto* pipeline = manager_->get_configuration(manager_->get_configuration_pipeline_fullname());
  if (!pipeline) return;
  if (!pipeline->has_section(section_)) pipeline->add_section(section_);
  pipeline->set(section_, CONFIG_FILE_PATH_KEY, *reference);
  // The chooser accepts its mouse events, so the menu does not close by itself.
  if (add_->menu()) add_->menu()->close();
  reload_ui();
  // Comes last, so listeners find the new value. on_config_changed() ignores this widget's own
  // origin, which is why the reload above is called directly.
  pipeline->notify_changed(section_, this);
}

void PipelineModelSelection::on_config_loaded(const QString& name) {
  if (!manager_) return;
  if (name == manager_->get_configuration_pipeline_fullname())
    reload_ui();
  else
    // A new model or label file may have arrived: offer it.
    refresh_chooser();
}

// A box for "sgie2" reacts to changes of that section in the pipeline file only; a change of
// "pgie" passes it by.
void PipelineModelSelection::on_config_changed(const QString& name, const QString& section,
                                               QObject* origin) {
  if (!manager_ || origin == this) return;
  if (name == manager_->get_configuration_pipeline_fullname() && section == section_) reload_ui();
}

}  // namespace corvexa::pipelines
