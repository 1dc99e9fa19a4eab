/*
 * Shows the pipeline's source list as tiles and writes a new selection back to the pipeline file.
 * Manager signals about the source list or about the file of a shown stream lead to reload_ui(),
 * which discards the tiles and builds them again from the configuration. A choice in the menu goes
 * through store_selection(), which writes the ids, rebuilds, and announces the change last with
 * this widget as origin. That origin is how the list recognises its own announcement and does not
 * rebuild twice.
 */
#include "pipelines/tabs/selected_inputs_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "inputs/editor/input_select_widget.h"
#include "inputs/editor/input_small_widget.h"
#include "inputs/editor/input_tile_data.h"
#include "pipelines/analytics/analytics_replication.h"
#include "pipelines/editor/pipeline_sources.h"
#include "pipelines/pipelines_logging.h"
#include "playback/panel/flow_layout.h"
#include "widgets/stylable.h"

namespace corvexa::pipelines {

SelectedInputsList::SelectedInputsList(config::ConfigurationManager* manager, QWidget* parent)
    : QFrame(parent), manager_(manager) {
  setObjectName("SelectedInputsList");
  setMinimumHeight(MIN_HEIGHT);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr("Selected input streams"), this));
  top->addStretch(1);
  chooser_ = new inputs::InputSelectWidget(
      nullptr, [this](const QStringList& ids) { store_selection(ids); });
  add_ = create_tool_button(this, "SelectedInputsAdd", chooser_, ADD_BUTTON_SIZE, ADD_BUTTON_SIZE);
  // The chooser is refilled each time the menu is about to open, so it starts from the ids shown
  // now and not from ticks left over from an earlier visit.
  if (add_->menu())
    connect(add_->menu(), &QMenu::aboutToShow, this,
            [this] { chooser_->reload_ui(manager_, shown_ids()); });
  top->addWidget(add_);
  layout->addLayout(top);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  flow_holder_ = new QWidget(scroll);
  flow_ = new playback::FlowLayout(flow_holder_);
  scroll->setWidget(flow_holder_);
  layout->addWidget(scroll, 1);
  // Without a manager there is nothing to listen to, and the list stays empty.
  if (!manager_) return;
  subscriptions_ << connect(manager_, &config::ConfigurationManager::configuration_file_loaded,
                            this, &SelectedInputsList::on_config_loaded);
  subscriptions_ << connect(manager_, &config::ConfigurationManager::configuration_changed, this,
                            &SelectedInputsList::on_config_changed);
}

void SelectedInputsList::stop() {
  // Cuts only the connections to the manager; the tiles stay as they are, and the add button stays
  // connected.
  for (const auto& subscription : std::as_const(subscriptions_)) disconnect(subscription);
  subscriptions_.clear();
}

QStringList SelectedInputsList::shown_ids() const {
  QStringList ids;
  for (const inputs::InputSmallWidget* tile : tiles_) ids << tile->input_id();
  return ids;
}

void SelectedInputsList::clear_tiles() {
  for (inputs::InputSmallWidget* tile : std::as_const(tiles_)) {
    // Taken out of the layout at once, because deleteLater() keeps the tile alive until the event
    // loop runs and it would still take up room among the new tiles.
    flow_->removeWidget(tile);
    tile->deleteLater();
  }
  tiles_.clear();
  stream_files_.clear();
}

void SelectedInputsList::reload_ui() {
  if (!manager_ || rebuilding_) return;
  // Opening a stream document announces it; that must not rebuild the list
  // while it is being built.
  rebuilding_ = true;
  clear_tiles();
  const QStringList ids = get_source_list_from_config(
      manager_->get_configuration(manager_->get_configuration_pipeline_fullname()));
  for (const QString& id : ids) {
    QString error;
    const auto data = inputs::read_input_tile(*manager_, id, false, &error);
    // An unreadable stream costs only its own tile. Its id and file are not recorded either, so
    // shown_ids() leaves it out and changes to its file cause no rebuild.
    if (!data) {
      qCWarning(LOG_PIPELINES).noquote() << "input tile" << id << "skipped:" << error;
      continue;
    }
    auto* tile = new inputs::InputSmallWidget(*data, manager_, false,
                                              inputs::InputSmallWidget::DEFAULT_SIZE, flow_holder_);
    flow_->addWidget(tile);
    tiles_ << tile;
    stream_files_ << manager_->get_configuration_stream_fullname(id);
  }
  rebuilding_ = false;
}

void SelectedInputsList::store_selection(const QStringList& stream_ids) {
  if (!manager_) return;
  auto* pipeline = manager_->get_configuration(manager_->get_configuration_pipeline_fullname());
  if (!pipeline) return;
  const QString section = QString::fromLatin1(SOURCE_SECTION);
  // A pipeline file may have no source section yet; it is created before the key is set.
  if (!pipeline->has_section(section)) pipeline->add_section(section);
  pipeline->set(section, QString::fromLatin1(SOURCES_KEY), join_source_list(stream_ids));
  // Rebuilt directly, as on_config_changed() ignores the announcement sent below.
  reload_ui();
  if (add_->menu()) add_->menu()->close();
  // Comes before the announcement, so listeners to the source section are called after the
  // analytics rules have been dealt with.
  re_replicate_all_shadow_configs(this, manager_);
  pipeline->notify_changed(section, this);
}

bool SelectedInputsList::is_shown_stream(const QString& name) const {
  return stream_files_.contains(name);
}

// A load may have replaced any part of the file, so there is no section to check here, unlike in
// on_config_changed().
void SelectedInputsList::on_config_loaded(const QString& name) {
  if (name == manager_->get_configuration_pipeline_fullname() || is_shown_stream(name)) reload_ui();
}

void SelectedInputsList::on_config_changed(const QString& name, const QString& section,
                                           QObject* origin) {
  if (origin == this) return;
  // In the pipeline file only the source section affects this list, so edits to other sections
  // leave the tiles alone. For the file of a shown stream any section counts.
  const bool sources = name == manager_->get_configuration_pipeline_fullname() &&
                       section == QLatin1String(SOURCE_SECTION);
  if (sources || is_shown_stream(name)) reload_ui();
}

}  // namespace corvexa::pipelines
