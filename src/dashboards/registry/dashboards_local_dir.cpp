/*
 * Builds the dashboards' folder paths by joining strings onto one root, which is the override when
 * set and the settings folder's otherwise. Constructing an instance creates its folders, while the
 * static methods only compute paths, except that the media cache ones create the target folder on
 * request. The override is the one piece of shared state, and a mutex guards both its reading and
 * its writing.
 */
#include "dashboards/registry/dashboards_local_dir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMutex>
#include <stdexcept>

#include "core/settings.h"

namespace corvexa::dashboards {

namespace {

QMutex root_mutex;
QString root_override;

void make_folder(const QString& path) {
  // mkpath also succeeds when the folder already exists, so repeated calls for one path are
  // harmless.
  if (!QDir().mkpath(path))
    throw std::runtime_error(QString("Cannot create the folder %1").arg(path).toStdString());
}

}  // namespace

LocalConfigDir::LocalConfigDir(const QString& dashboard_type, const QString& instance_id)
    : real_path(dashboards_folder(dashboard_type) + '/' + instance_id) {
  make_folder(real_path);
  make_folder(dashboards_media_cache_folder(dashboard_type));
}

QString LocalConfigDir::dashboards_root() {
  {
    // The lock ends with this block, so get_settings_dir runs without it.
    QMutexLocker lock(&root_mutex);
    if (!root_override.isEmpty()) return root_override;
  }
  return get_settings_dir() + '/' + DASHBOARDS_DIR;
}

void LocalConfigDir::set_dashboards_root(const QString& folder) {
  QMutexLocker lock(&root_mutex);
  root_override = folder;
}

QString LocalConfigDir::dashboards_folder(const QString& dashboard_type) {
  return dashboards_root() + '/' + dashboard_type;
}

QString LocalConfigDir::dashboards_media_cache_folder(const QString& dashboard_type) {
  return dashboards_root() + '/' + dashboard_type + "_media_cache";
}

QString LocalConfigDir::media_cache_proposed_filename(const QString& dashboard_type,
                                                      const QString& serial,
                                                      const QString& remote_path,
                                                      bool create_folder, const QDate& day) {
  return media_cache_file(dashboards_media_cache_folder(dashboard_type), serial, remote_path,
                          create_folder, day);
}

QString LocalConfigDir::media_cache_file(const QString& media_cache_folder, const QString& serial,
                                         const QString& remote_path, bool create_folder,
                                         const QDate& day) {
  // dayOfWeek counts Monday as 1 and Sunday as 7, so a Sunday lands in folder 6. Two Sundays of
  // one month share that folder.
  const QString folder = QString("%1/%2/%3/%4")
                             .arg(media_cache_folder, serial, day.toString("yyyy_MM"))
                             .arg(day.dayOfWeek() - 1);
  if (create_folder) make_folder(folder);
  const QByteArray hash =
      QCryptographicHash::hash(remote_path.toUtf8(), QCryptographicHash::Sha1).toHex();
  const int dot = remote_path.lastIndexOf('.');
  // "a/b.jpg" gives "jpg"; a path without a dot gives an empty suffix, and the file name then ends
  // in the dot added below.
  const QString suffix = dot < 0 ? QString() : remote_path.mid(dot + 1);
  return folder + '/' + QString::fromLatin1(hash) + '.' + suffix;
}

}  // namespace corvexa::dashboards
