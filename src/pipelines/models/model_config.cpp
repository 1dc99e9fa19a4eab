/*
 * Finds the configuration document behind a model reference and reads the class labels it points
 * to. A reference and a pipeline's folder give a cache name, the name is checked against cache and
 * disk, and the document then supplies the path of its label file. The label functions for a
 * pipeline start one step earlier, with the reference named in the pipeline file. Failures end as
 * null, no value or an empty list. model_choices stands apart and only gathers the model names to
 * offer.
 */
#include "pipelines/models/model_config.h"

#include <QFileInfo>
#include <algorithm>

#include "config/config_constants.h"
#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/models/blend_colors.h"
#include "pipelines/models/model_reference.h"
#include "pipelines/pipelines_logging.h"

namespace corvexa::pipelines {

namespace {

QString pipeline_folder_of(const QString& pipeline_id) {
  return config::fill_mask(config::PIPELINE_CONFIGS_FOLDER_MASK, pipeline_id);
}

// Every failure gives an empty list, so callers cannot tell it from a model without labels;
// read_model_labels keeps the two apart.
QStringList labels_of_pipeline_file(config::ConfigurationManager& manager,
                                    const QString& pipeline_file, const QString& pipeline_id) {
  auto* pipeline = existing_configuration(manager, pipeline_file);
  if (!pipeline) {
    qCWarning(LOG_MODELS).noquote() << "No pipeline file" << pipeline_file << "for class labels";
    return {};
  }
  const QString reference = pipeline->get(PGIE_SECTION, CONFIG_FILE_PATH_KEY, QString()).trimmed();
  if (reference.isEmpty()) {
    qCInfo(LOG_MODELS).noquote() << pipeline_file << "names no detector model";
    return {};
  }
  auto* model =
      get_configuration_pipeline_model_config_for_pipeline(manager, pipeline_id, reference);
  if (!model) return {};
  return read_model_labels(manager, *model).value_or(QStringList{});
}

void add_unique(QStringList& list, const QString& value) {
  if (!list.contains(value)) list << value;
}

}  // namespace

QString get_configuration_pipeline_model_config_name(const config::ConfigurationManager& manager,
                                                     const QString& reference) {
  return model_cache_name(reference, manager.get_configuration_pipeline_folder());
}

// Takes the folder from the given id, so a reference can be resolved for a pipeline other than the
// manager's current one.
QString get_configuration_pipeline_model_config_name_for_pipeline(
    const config::ConfigurationManager&, const QString& pipeline_id, const QString& reference) {
  return model_cache_name(reference, pipeline_folder_of(pipeline_id));
}

config::RawConfigParserNotifable* existing_configuration(config::ConfigurationManager& manager,
                                                         const QString& name) {
  if (name.isEmpty()) return nullptr;
  // The cache is asked first because a copied model can exist in memory with no file on disk. A
  // name found in neither place gives null and never reaches get_configuration.
  const bool cached = manager.cached_names().contains(name);
  if (!cached && !QFileInfo::exists(manager.local_cache().absolute(name))) return nullptr;
  return manager.get_configuration(name);
}

config::RawConfigParserNotifable* get_configuration_pipeline_model_config(
    config::ConfigurationManager& manager, const QString& reference) {
  return get_configuration_pipeline_model_config_for_pipeline(
      manager, manager.get_configuration_pipeline_id(), reference);
}

config::RawConfigParserNotifable* get_configuration_pipeline_model_config_for_pipeline(
    config::ConfigurationManager& manager, const QString& pipeline_id, const QString& reference) {
  const QString name =
      get_configuration_pipeline_model_config_name_for_pipeline(manager, pipeline_id, reference);
  if (name.isEmpty()) {
    qCWarning(LOG_MODELS) << "An empty model reference names no model file";
    return nullptr;
  }
  auto* model = existing_configuration(manager, name);
  if (!model) qCWarning(LOG_MODELS).noquote() << "Model" << reference << "not readable as" << name;
  return model;
}

std::optional<QStringList> read_model_labels(const config::ConfigurationManager& manager,
                                             const config::RawConfigParserNotifable& model) {
  // No value means that the path or the file is missing; a file with nothing in it gives an empty
  // list.
  QString path = model.get(MODEL_PROPERTY_SECTION, LABEL_FILE_KEY, QString()).trimmed();
  if (path.isEmpty()) {
    qCWarning(LOG_MODELS).noquote() << model.this_config_name() << "has no" << LABEL_FILE_KEY;
    return std::nullopt;
  }
  while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  // Leading slashes are gone by now: /models/labels.txt is looked up as models/labels.txt.
  const auto text = manager.get_text_file(path);
  if (!text) {
    qCWarning(LOG_MODELS).noquote()
        << "Label file" << path << "of" << model.this_config_name() << "is not in the cache";
    return std::nullopt;
  }
  // A label's index serves as its class id, so blank lines inside the file stay as empty labels
  // and only those at the end are dropped. The lines car, blank, bus, blank give three labels,
  // with bus at index 2.
  QStringList labels = text->split(QLatin1Char('\n'));
  for (QString& label : labels) label = label.trimmed();
  while (!labels.isEmpty() && labels.last().isEmpty()) labels.removeLast();
  return labels;
}

QStringList get_configuration_pipeline_pgie_model_labels(config::ConfigurationManager& manager) {
  return labels_of_pipeline_file(manager, manager.get_configuration_pipeline_fullname(),
                                 manager.get_configuration_pipeline_id());
}

QStringList get_configuration_pipeline_pgie_model_labels_for_pipeline(
    config::ConfigurationManager& manager, const QString& pipeline_id) {
  return labels_of_pipeline_file(
      manager, manager.get_configuration_pipeline_fullname_for_pipeline(pipeline_id), pipeline_id);
}

ModelChoices model_choices(const config::ConfigurationManager& manager, bool classifiers) {
  ModelChoices choices;
  choices.common = classifiers ? manager.get_configuration_classifiers_model_names(false)
                               : manager.get_configuration_detectors_model_names(false);
  choices.customized = classifiers ? manager.get_configuration_classifiers_model_names(true)
                                   : manager.get_configuration_detectors_model_names(true);
  // Copies made by "Customize" live in memory until the pipeline is saved.
  const QString kind =
      QString::fromLatin1(classifiers ? config::CLASSIFIERS_FOLDER : config::DETECTORS_FOLDER);
  const QString own_prefix = manager.get_configuration_pipeline_folder() + "/" + kind + "/";
  for (const QString& name : manager.cached_names()) {
    // After the prefix, a.ini is accepted, while sub/a.ini and a.txt are not. A name shorter than
    // the prefix leaves an empty rest and fails the startsWith test. add_unique skips a copy that
    // is already listed.
    const QString rest = name.mid(own_prefix.size());
    if (name.startsWith(own_prefix) && rest.endsWith(QLatin1String(".ini")) &&
        !rest.contains(QLatin1Char('/')))
      add_unique(choices.customized, kind + "/" + rest);
  }
  // Sorted only now because the loop appends to the customized list. The order is by character
  // code, so B.ini comes before a.ini.
  std::sort(choices.common.begin(), choices.common.end());
  std::sort(choices.customized.begin(), choices.customized.end());
  return choices;
}

}  // namespace corvexa::pipelines
