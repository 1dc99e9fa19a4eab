#pragma once
// Model references as pipeline files write them in config-file-path: "@..."
// names a common model of the device, "/..." an absolute path, anything else
// a model kept in the pipeline's own folder. Pure text functions.

#include <QString>

namespace corvexa::pipelines {

// "@detectors/people_counter.v2.ini" gives "people counter v2"; an empty
// reference gives an empty name.
QString get_model_name(const QString& reference);

bool is_common_model_reference(const QString& reference);
bool is_absolute_model_reference(const QString& reference);
// Only the pipeline's own copies are edited; common and absolute models are shown.
bool is_editable_model_reference(const QString& reference);

// The cache name of a reference: common models under etc/ai/models, the
// pipeline's own under `pipeline_folder`, absolute paths unchanged. Empty for
// an empty reference.
QString model_cache_name(const QString& reference, const QString& pipeline_folder);

// The reference of the pipeline's own copy of a common model ("@detectors/x.ini"
// gives "detectors/x.ini"); other references are returned unchanged.
QString customized_model_reference(const QString& reference);

// Our own optimised detectors are recognised by their file name.
bool is_corvexa_model(const QString& reference);

}  // namespace corvexa::pipelines
