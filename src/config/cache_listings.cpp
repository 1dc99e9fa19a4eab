/*
 * Reads the names in one folder below a local cache root, without descending into sub-folders.
 * Each listing joins the root with a relative path, lets entries() read that folder and then
 * filters or reshapes the names. Nothing is kept between calls, so each call reads the disk again.
 */
#include "config/cache_listings.h"

#include <QDir>
#include <stdexcept>

#include "config/config_constants.h"
#include "config/config_paths.h"

namespace corvexa::config::listings {

namespace {

QStringList entries(const QString& folder, QDir::Filters filters) {
  // Unsorted: the windows sort as they need.
  return QDir(folder).entryList(filters | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
}

QStringList without_dots(const QStringList& names) {
  QStringList kept;
  for (const QString& name : names)
    if (!name.contains('.')) kept << name;
  return kept;
}

}  // namespace

QStringList stream_ids(const QString& cache_root) {
  return without_dots(entries(QDir(cache_root).filePath(paths::streams_folder()), QDir::Files));
}

QStringList pipeline_ids(const QString& cache_root) {
  const QString folder = QDir(cache_root).filePath(PIPELINE_CONFIGS_FOLDER);
  // QDir lists a missing folder as empty, so without this test a missing folder would look like
  // one without pipelines.
  if (!QDir(folder).exists())
    throw std::runtime_error(QStringLiteral("No pipelines folder %1").arg(folder).toStdString());
  return without_dots(entries(folder, QDir::Dirs));
}

QStringList model_names(const QString& cache_root, const QString& pipeline, const QString& kind,
                        bool pipeline_custom) {
  const QString base = pipeline_custom ? paths::pipeline_folder(pipeline) : paths::models_folder();
  const QString prefix = pipeline_custom ? QString() : QStringLiteral("@");
  QStringList names;
  // The ending is matched case-sensitively: "a.ini" among the common detectors becomes
  // "@detectors/a.ini", while "a.INI" is skipped.
  for (const QString& file : entries(QDir(cache_root).filePath(base + "/" + kind), QDir::Files))
    if (file.endsWith(QLatin1String(".ini"))) names << prefix + kind + "/" + file;
  return names;
}

QStringList alert_names(const QString& cache_root) {
  const QString folder = QDir(cache_root).filePath(paths::alert_folder());
  // An existing folder is left alone; if creating it fails, the list is simply empty.
  QDir().mkpath(folder);
  return entries(folder, QDir::Files);
}

}  // namespace corvexa::config::listings
