/*
 * Keeps the class chooser and the stored class ids of one classifier section in step, in both
 * directions. A loaded or changed pipeline file refills the chooser through reload_ui(), and a
 * selection made in the chooser goes through store() into the file and is announced with this
 * widget as origin. After stop() neither direction does anything.
 */
#include "pipelines/tabs/classifier_class_list.h"

#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/models/classes_select_widget.h"
#include "pipelines/models/model_config.h"
#include "pipelines/pipeline_keys.h"
#include "pipelines/tabs/pipeline_tab_values.h"

namespace corvexa::pipelines {

ClassifierClassList::ClassifierClassList(config::ConfigurationManager* manager, QString section,
                                         QWidget* parent)
    : QWidget(parent),
      manager_(manager),
      section_(std::move(section)),
      chooser_(new ClassesSelectWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(chooser_);
  connect(chooser_, &ClassesSelectWidget::selection_changed, this, &ClassifierClassList::store);
  if (!manager_) return;
  subscriptions_ << connect(manager_, &config::ConfigurationManager::configuration_file_loaded,
                            this, &ClassifierClassList::on_config_loaded);
  subscriptions_ << connect(manager_, &config::ConfigurationManager::configuration_changed, this,
                            &ClassifierClassList::on_config_changed);
}

// The flag is needed beside the disconnects: the chooser's own signal is not among the
// subscriptions, so a late selection still reaches store() and has to be turned away there.
void ClassifierClassList::stop() {
  stopped_ = true;
  for (const auto& subscription : std::as_const(subscriptions_)) disconnect(subscription);
  subscriptions_.clear();
}

void ClassifierClassList::reload_ui() {
  if (stopped_ || !manager_) return;
  auto* pipeline =
      existing_configuration(*manager_, manager_->get_configuration_pipeline_fullname());
  // Without a pipeline the chooser is still reloaded, with an empty value, so it does not keep the
  // selection of an earlier file.
  const QString stored =
      pipeline ? pipeline->get(section_, QLatin1String(CLASS_IDS_KEY), QString()) : QString();
  chooser_->reload_ui(manager_, split_class_ids(stored));
}

void ClassifierClassList::on_config_loaded(const QString& name) {
  if (name == manager_->get_configuration_pipeline_fullname()) reload_ui();
}

void ClassifierClassList::on_config_changed(const QString& name, const QString& section,
                                            QObject* origin) {
  // Dropping our own origin keeps a selection from reloading the chooser that has just made it.
  if (origin == this || name != manager_->get_configuration_pipeline_fullname()) return;
  // The detector's section counts too, because the labels offered here are those of the primary
  // detector.
  if (section == section_ || section == QLatin1String(PGIE_SECTION)) reload_ui();
}

void ClassifierClassList::store(const QStringList& ids) {
  if (stopped_ || !manager_) return;
  auto* pipeline = manager_->get_configuration(manager_->get_configuration_pipeline_fullname());
  // A selection that arrives after the section was removed is dropped and not written to a section
  // that is gone.
  if (!pipeline || !pipeline->has_section(section_)) return;
  pipeline->set(section_, QLatin1String(CLASS_IDS_KEY), join_class_ids(ids));
  pipeline->notify_changed(section_, this);
}

}  // namespace corvexa::pipelines
