#pragma once
// Finding a pipeline's models in a configuration manager's cache: the cache
// name and document of a model reference, the models a chooser offers, and the
// class labels of a pipeline's primary detector. Failures are logged and give
// nothing, so callers show a model without classes instead of failing.
// Event-loop thread only (they use the manager's documents).

#include <QString>
#include <QStringList>
#include <optional>

#include "pipelines/pipeline_keys.h"

namespace corvexa::config {
class ConfigurationManager;
class RawConfigParserNotifable;
}  // namespace corvexa::config

namespace corvexa::pipelines {

inline constexpr const char* LABEL_FILE_KEY = "labelfile-path";

QString get_configuration_pipeline_model_config_name(const config::ConfigurationManager& manager,
                                                     const QString& reference);
QString get_configuration_pipeline_model_config_name_for_pipeline(
    const config::ConfigurationManager& manager, const QString& pipeline_id,
    const QString& reference);

// The model's document. A model that is neither cached nor in the cache folder
// gives nothing rather than a new empty document: an empty document under the
// pipeline folder would be uploaded over nothing on the next save.
config::RawConfigParserNotifable* get_configuration_pipeline_model_config(
    config::ConfigurationManager& manager, const QString& reference);
config::RawConfigParserNotifable* get_configuration_pipeline_model_config_for_pipeline(
    config::ConfigurationManager& manager, const QString& pipeline_id, const QString& reference);

// The cached document of that name, or one opened from an existing cache file;
// nothing otherwise (no empty document is made).
config::RawConfigParserNotifable* existing_configuration(config::ConfigurationManager& manager,
                                                         const QString& name);

// The lines of the model's label file (property/labelfile-path, a leading "/"
// dropped), trailing blank lines left out; nothing when the key or the file
// is missing (logged).
std::optional<QStringList> read_model_labels(const config::ConfigurationManager& manager,
                                             const config::RawConfigParserNotifable& model);

// The labels of the model in pgie/config-file-path of this window's pipeline,
// or of another pipeline of the device; empty on any failure (logged).
QStringList get_configuration_pipeline_pgie_model_labels(config::ConfigurationManager& manager);
QStringList get_configuration_pipeline_pgie_model_labels_for_pipeline(
    config::ConfigurationManager& manager, const QString& pipeline_id);

// What the model chooser offers, each list in ascending order: the common
// models ("@detectors/..." or "@classifiers/...") and the pipeline's own. The
// own ones include copies made in this window and not saved yet.
struct ModelChoices {
  QStringList common;
  QStringList customized;
};
ModelChoices model_choices(const config::ConfigurationManager& manager, bool classifiers);

}  // namespace corvexa::pipelines
