/*
 * Shows one box for each classifier section and turns adding and deleting into section changes.
 * The pipeline file decides what is shown: add_classifier() and delete_classifier() edit it first,
 * rebuild the boxes through reload_ui() and then announce the change with this tab as origin. A
 * loaded file or a change from elsewhere leads to the same rebuild. Changes that start inside the
 * tab are skipped, so a box is not replaced while one of its own editors is in use.
 */
#include "pipelines/tabs/pipeline_classifiers_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/models/model_select_widget.h"
#include "pipelines/pipeline_keys.h"
#include "pipelines/pipelines_logging.h"
#include "pipelines/tabs/classifier_box.h"
#include "pipelines/tabs/classifier_sections.h"
#include "widgets/stylable.h"

namespace corvexa::pipelines {

PipelineClassifiersTab::PipelineClassifiersTab(const PipelineTabsContext& context, QWidget* parent)
    : PipelineTabPage(context, tr("AI Classifiers"), true, parent) {
  chooser_ = new ModelSelectWidget(
      nullptr, [this](const std::optional<QString>& reference) { add_classifier(reference); },
      true);
  add_ =
      create_tool_button(this, "PipelineClassifierAdd", chooser_, ADD_BUTTON_SIZE, ADD_BUTTON_SIZE);
  // The chooser is reloaded whenever the menu is about to open, so its content follows the
  // configuration of that moment and not that of construction.
  if (add_->menu())
    connect(add_->menu(), &QMenu::aboutToShow, this,
            [this] { chooser_->reload_ui(manager(), QString()); });
  // The add button sits beside the heading, above the scrolling list.
  if (auto* outer = qobject_cast<QVBoxLayout*>(layout())) {
    // This relies on the base page having put its heading first in the layout. takeAt() gives up
    // ownership of the item and addItem() hands it to the row, which then takes the heading's old
    // place at index 0.
    auto* heading = outer->takeAt(0);
    auto* row = new QHBoxLayout;
    row->addItem(heading);
    row->addStretch(1);
    row->addWidget(add_);
    outer->insertLayout(0, row);
  }
  // With a holder of their own the boxes can come and go without disturbing the stretch that
  // follows in the body.
  list_holder_ = new QWidget(this);
  auto* list = new QVBoxLayout(list_holder_);
  list->setContentsMargins(0, 0, 0, 0);
  body()->addWidget(list_holder_);
  body()->addStretch(1);
  if (!manager()) return;
  subscriptions_ << connect(manager(), &config::ConfigurationManager::configuration_file_loaded,
                            this, &PipelineClassifiersTab::on_config_loaded);
  subscriptions_ << connect(manager(), &config::ConfigurationManager::configuration_changed, this,
                            &PipelineClassifiersTab::on_config_changed);
}

void PipelineClassifiersTab::stop() {
  PipelineTabPage::stop();
  for (const auto& subscription : std::as_const(subscriptions_)) disconnect(subscription);
  subscriptions_.clear();
  for (ClassifierBox* box : std::as_const(boxes_)) box->stop();
}

// The boxes are deleted later because this can run inside a box's own delete_requested signal, and
// destroying the sender in the middle of its emission would crash. Until the event loop gets to
// it, an old box is detached from the manager, out of the layout and hidden, so it does not show
// beside its replacement.
void PipelineClassifiersTab::clear_boxes() {
  for (ClassifierBox* box : std::as_const(boxes_)) {
    box->set_waiting_to_delete();
    list_holder_->layout()->removeWidget(box);
    box->hide();
    box->deleteLater();
  }
  boxes_.clear();
}

void PipelineClassifiersTab::reload_ui() {
  clear_boxes();
  if (!manager()) return;
  auto* pipeline = manager()->get_configuration(pipeline_name());
  if (!pipeline) return;
  for (int number : existing_classifier_numbers(*pipeline)) {
    // A box that fails to build costs only itself: it is logged and the loop goes on with the next
    // number.
    try {
      auto* box = new ClassifierBox(context(), number, list_holder_);
      connect(box, &ClassifierBox::delete_requested, this,
              &PipelineClassifiersTab::delete_classifier);
      list_holder_->layout()->addWidget(box);
      boxes_ << box;
    } catch (const std::exception& error) {
      qCWarning(LOG_PIPELINES).noquote()
          << "classifier box" << sgie_section(number) << "skipped:" << error.what();
    }
  }
}

std::optional<int> PipelineClassifiersTab::add_classifier(const std::optional<QString>& reference) {
  if (!reference || reference->trimmed().isEmpty() || !manager()) return std::nullopt;
  auto* pipeline = manager()->get_configuration(pipeline_name());
  if (!pipeline) return std::nullopt;
  // This check comes before a number is picked, so a refused model leaves the file untouched.
  if (const auto user = classifier_using_model(*pipeline, *reference)) {
    qCInfo(LOG_PIPELINES).noquote() << *reference << "is already used by" << sgie_section(*user);
    return std::nullopt;
  }
  const auto number = first_free_classifier_number(*pipeline);
  if (!number) return std::nullopt;
  const QString section = sgie_section(*number);
  pipeline->add_section(section);
  // The model is written before reload_ui(), so the box built for the new section already finds it
  // in the file.
  pipeline->set(section, QLatin1String(CONFIG_FILE_PATH_KEY), *reference);
  if (add_->menu()) add_->menu()->close();
  reload_ui();
  // on_config_changed() ignores this origin, which is why the rebuild above is called directly.
  pipeline->notify_changed(section, this);
  return number;
}

void PipelineClassifiersTab::delete_classifier(int number) {
  if (!manager()) return;
  auto* pipeline = manager()->get_configuration(pipeline_name());
  if (!pipeline) return;
  const QString section = sgie_section(number);
  // The box has to be silenced before its section goes, or its editors could still act on the
  // removal. clear_boxes() makes the same call again during the rebuild, so
  // set_waiting_to_delete() must bear being repeated.
  for (ClassifierBox* box : std::as_const(boxes_))
    if (box->number() == number) box->set_waiting_to_delete();
  pipeline->remove_section(section);
  reload_ui();
  pipeline->notify_changed(section, this);
}

// Walks up the QObject parents, so an editor nested deep in a box counts as the tab's own. A null
// origin gives false and therefore a rebuild.
bool PipelineClassifiersTab::is_own(QObject* origin) const {
  for (QObject* at = origin; at; at = at->parent())
    if (at == this) return true;
  return false;
}

void PipelineClassifiersTab::on_config_loaded(const QString& name) {
  if (name == pipeline_name()) reload_ui();
}

void PipelineClassifiersTab::on_config_changed(const QString& name, const QString& section,
                                               QObject* origin) {
  if (name != pipeline_name() || !section.startsWith(QLatin1String(SGIE_SECTION_PREFIX))) return;
  if (origin == this || is_own(origin)) return;
  reload_ui();
}

}  // namespace corvexa::pipelines
