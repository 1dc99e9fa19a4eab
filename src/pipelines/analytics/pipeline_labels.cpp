/*
 * Follows a chain of files to the class labels: the pipeline configuration names a model, the
 * model names a label file, and that file's lines become the list. A break at any link is logged
 * and ends in an empty list.
 */
#include "pipelines/analytics/pipeline_labels.h"

#include "config/config_paths.h"
#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/pipelines_logging.h"

namespace corvexa::pipelines {

// In a folder "p1", "m.ini" becomes "p1/m.ini", while "/opt/m.ini" becomes "opt/m.ini".
QString analytics_model_cache_name(const QString& reference, const QString& pipeline_folder) {
  if (reference.startsWith('@')) return config::paths::models_folder() + "/" + reference.mid(1);
  if (reference.startsWith('/')) return reference.mid(1);
  return pipeline_folder + "/" + reference;
}

QStringList analytics_pgie_labels(config::ConfigurationManager* manager,
                                  const QString& pipeline_id) {
  if (!manager) return {};
  auto* pipeline = manager->get_configuration(config::paths::pipeline_fullname(pipeline_id));
  const QString reference =
      pipeline ? pipeline->get("pgie", "config-file-path", QString()).trimmed() : QString();
  if (reference.isEmpty()) {
    qCInfo(LOG_ANALYTICS) << "No primary detector in pipeline" << pipeline_id;
    return {};
  }
  auto* model = manager->get_configuration(
      analytics_model_cache_name(reference, config::paths::pipeline_folder(pipeline_id)));
  QString label_path = model ? model->get("property", "labelfile-path", QString()).trimmed() : "";
  if (label_path.startsWith('/')) label_path = label_path.mid(1);
  const std::optional<QString> text =
      label_path.isEmpty() ? std::nullopt : manager->get_text_file(label_path);
  // No model, no label path and no readable text all end up here as an empty optional.
  if (!text) {
    qCWarning(LOG_ANALYTICS) << "No labels for the model" << reference << "of pipeline"
                             << pipeline_id;
    return {};
  }
  // Only trailing blank lines are dropped, since removing one in the middle would shift the index
  // of the labels after it: "car\r\n\r\nbus\n" gives "car", "" and "bus".
  QStringList labels = text->split('\n');
  for (QString& label : labels)
    if (label.endsWith('\r')) label.chop(1);
  while (!labels.isEmpty() && labels.last().trimmed().isEmpty()) labels.removeLast();
  return labels;
}

}  // namespace corvexa::pipelines
