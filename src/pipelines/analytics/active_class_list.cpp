/*
 * Binds a class chooser to the class-id key of one analytics section, in both directions. Manager
 * signals lead to reload_ui, which reads the stored value and selects the matching classes; a
 * change in the chooser leads to store, which writes the value and announces it with this widget
 * as the origin.
 */
#include "pipelines/analytics/active_class_list.h"

#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/analytics/analytics_constants.h"
#include "pipelines/analytics/class_id_selection.h"
#include "pipelines/models/classes_select_widget.h"
#include "pipelines/models/model_config.h"
#include "pipelines/pipeline_keys.h"

namespace corvexa::pipelines {

ActiveClassList::ActiveClassList(config::ConfigurationManager* manager, QString analytics_name,
                                 QString section, QWidget* parent)
    : QWidget(parent),
      manager_(manager),
      analytics_name_(std::move(analytics_name)),
      section_(std::move(section)),
      chooser_(new ClassesSelectWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(chooser_);
  connect(chooser_, &ClassesSelectWidget::selection_changed, this, &ActiveClassList::store);
  // Without a manager the chooser is still laid out, but reload_ui and store return at once.
  if (!manager) return;
  connect(manager, &config::ConfigurationManager::configuration_file_loaded, this,
          &ActiveClassList::file_loaded);
  connect(manager, &config::ConfigurationManager::configuration_changed, this,
          &ActiveClassList::changed);
}

void ActiveClassList::reload_ui() {
  if (stopped_ || !manager_) return;
  auto* analytics = manager_->get_configuration(analytics_name_);
  const QString value =
      analytics ? analytics->get(section_, QLatin1String(CLASS_ID_KEY), QLatin1String(ALL_CLASSES))
                : QLatin1String(ALL_CLASSES);
  // A missing analytics file also lands here, since ALL_CLASSES is the fallback, and this path
  // needs no label count.
  if (value.trimmed() == QLatin1String(ALL_CLASSES)) {
    chooser_->reload_ui(manager_, {ClassesSelectWidget::ALL_CLASSES_ID});
    return;
  }
  QStringList ids;
  const int offered = get_configuration_pipeline_pgie_model_labels(*manager_).size();
  for (int id : class_ids_from_value(value, offered)) ids << QString::number(id);
  chooser_->reload_ui(manager_, ids);
}

void ActiveClassList::stop() { stopped_ = true; }

void ActiveClassList::file_loaded(const QString& name) {
  if (name == analytics_name_ || name == manager_->get_configuration_pipeline_fullname())
    reload_ui();
}

void ActiveClassList::changed(const QString& name, const QString& section, QObject* origin) {
  // store notifies with this widget as origin, so without this check its own write would reload
  // the chooser that has just reported the selection.
  if (origin == this) return;
  // The classes on offer come from the detector's labels, so a change to its section matters as
  // much as one to the widget's own.
  const bool detector = name == manager_->get_configuration_pipeline_fullname() &&
                        section == QLatin1String(PGIE_SECTION);
  const bool own = name == analytics_name_ && section == section_;
  if (detector || own) reload_ui();
}

void ActiveClassList::store(const QStringList& ids) {
  if (stopped_ || !manager_) return;
  auto* analytics = manager_->get_configuration(analytics_name_);
  if (!analytics) return;
  QList<int> selected;
  for (const QString& id : ids) selected << id.toInt();
  // Counts the tiles on display, so the selection is measured against what the operator could
  // choose from.
  const int offered = chooser_->tiles().size();
  if (!analytics->has_section(section_)) analytics->add_section(section_);
  analytics->set(section_, QLatin1String(CLASS_ID_KEY), class_id_value(selected, offered));
  analytics->notify_changed(section_, this);
}

}  // namespace corvexa::pipelines
