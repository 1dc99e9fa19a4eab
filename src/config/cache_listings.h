#pragma once
// What lies in a local cache folder, for the windows' lists of streams,
// pipelines, models and alerts. Each list is in the order the file system gives
// it; callers sort.

#include <QString>
#include <QStringList>

namespace corvexa::config::listings {

// Regular files directly in the cached streams folder whose name has no ".":
// the stream ids. Empty when the folder is missing.
QStringList stream_ids(const QString& cache_root);

// Sub-folders of the cached etc/ai/deepstream_multi whose name has no ".": the
// pipeline ids. Throws std::runtime_error naming the folder when it is missing.
QStringList pipeline_ids(const QString& cache_root);

// Files ending in ".ini" in the cached `kind` folder ("detectors" or
// "classifiers") of the common models folder, or of the pipeline's folder when
// `pipeline_custom`; each as "<kind>/<file>", with a leading "@" for the common
// ones (how pipeline files refer to a common model). Empty when missing.
QStringList model_names(const QString& cache_root, const QString& pipeline, const QString& kind,
                        bool pipeline_custom);

// Every file (not folder) of the cached alert folder, which is created when missing.
QStringList alert_names(const QString& cache_root);

}  // namespace corvexa::config::listings
