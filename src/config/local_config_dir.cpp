/*
 * Builds the cache folder's path from device id, tool and instance, creates that folder on
 * construction and maps device paths to local ones inside it. All methods share real_path, which
 * clear() may change for good, so a path obtained from absolute() before a clear() can point into
 * the folder that was given up; ask for it again afterwards.
 */
#include "config/local_config_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#include "config/manager_logging.h"
#include "core/settings.h"

namespace corvexa::config {

namespace {

QString cache_path(const QString& device_id, const QString& tool, const QString& instance) {
  // Tool "t" with instance "2" gives the folder "t_2"; an empty instance gives plain "t".
  const QString tool_folder = instance.isEmpty() ? tool : tool + "_" + instance;
  return QDir(get_settings_dir())
      .filePath(QStringList{CONFIGS_DIR, device_id, tool_folder, CACHE_CONFIG_DIR}.join('/'));
}

// mkpath also succeeds on a folder that already exists, so constructing the object again keeps the
// files cached there.
bool make_folder(const QString& path) { return QDir().mkpath(path) && QFileInfo(path).isDir(); }

}  // namespace

QString relative_device_path(QString path) {
  path.replace('\\', '/');
  while (path.startsWith('/')) path.remove(0, 1);
  return path;
}

LocalConfigDir::LocalConfigDir(const QString& device_id, const QString& config_tool_name,
                               const QString& instance, Clock clock)
    : device_id(device_id),
      config_tool_name(config_tool_name),
      real_path(cache_path(device_id, config_tool_name, instance)),
      clock_(clock ? std::move(clock) : [] { return QDateTime::currentSecsSinceEpoch(); }) {
  if (!make_folder(real_path))
    throw std::runtime_error(
        QStringLiteral("Cannot create the folder %1").arg(real_path).toStdString());
}

bool LocalConfigDir::clear() {
  QDir folder(real_path);
  if (folder.removeRecursively() && make_folder(real_path)) return true;
  // removeRecursively leaves whatever it could not delete; the user's next
  // download must not mix with it, so the cache moves beside it for good.
  const QString fallback = QStringLiteral("%1_%2").arg(real_path).arg(clock_());
  qCWarning(LOG_CONFIG_MANAGER).noquote()
      << "Cannot clear the local cache" << real_path << "- using" << fallback;
  real_path = fallback;
  QDir(real_path).removeRecursively();
  if (make_folder(real_path)) return true;
  qCCritical(LOG_CONFIG_MANAGER).noquote() << "Cannot create the local cache" << real_path;
  return false;
}

QString LocalConfigDir::absolute(const QString& relative) const {
  // The leading slashes have to go first: QDir::filePath returns an absolute path unchanged, which
  // would lead out of the cache.
  return QDir(real_path).filePath(relative_device_path(relative));
}

}  // namespace corvexa::config
