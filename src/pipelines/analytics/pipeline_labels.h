#pragma once
// The class labels of a pipeline's primary detector: the lines of the label
// file named by the model its `pgie` section uses. A small reader of its own
// until the models part offers one; any failure is logged and gives no labels.

#include <QStringList>

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

// The cache name of a model reference: "@detectors/x.ini" is a common model,
// "/…" an absolute device path (the leading "/" dropped), anything else lies
// in the pipeline's folder.
QString analytics_model_cache_name(const QString& reference, const QString& pipeline_folder);
QStringList analytics_pgie_labels(config::ConfigurationManager* manager,
                                  const QString& pipeline_id);

}  // namespace corvexa::pipelines
