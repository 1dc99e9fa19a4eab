/*
 * Serves registry records from a cache that is valid as long as the file's stamp matches the one
 * stored with it. Reads that miss the cache, and all writes, work on the file under a
 * RegistryLock, take the new stamp before releasing it, and then refill the cache. Writes emit
 * changed() afterwards, and the folder watcher leads to the same signal when another process
 * replaced the file.
 */
#include "core/device_registry.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include "core/registry_lock.h"
#include "core/settings.h"

namespace corvexa {
namespace {

Q_LOGGING_CATEGORY(lc_registry, "app.registry")

// Cuts `key` of the record to `limit` characters, saying so in the log.
bool cut_text(QJsonObject& record, const char* key, int limit) {
  // A missing or non-string value reads as empty and is left alone.
  const QString text = record.value(QLatin1String(key)).toString();
  if (text.size() <= limit) return false;
  qCWarning(lc_registry).noquote()
      << QStringLiteral("Registry record %1: %2 of %3 characters cut to %4")
             .arg(record.value("id").toString().left(64), QLatin1String(key))
             .arg(text.size())
             .arg(limit);
  record[QLatin1String(key)] = text.left(limit);
  return true;
}

}  // namespace

DeviceRegistry::DeviceRegistry(QObject* parent) : QObject(parent) {
  // Another console writes by replacing the file, which changes the folder.
  try {
    watcher_.addPath(get_settings_dir());
  } catch (const SettingsError& error) {
    qCWarning(lc_registry).noquote() << "Changes by other consoles go unnoticed:" << error.what();
  }
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
          &DeviceRegistry::check_for_outside_change);
}

DeviceRegistry::FileStamp DeviceRegistry::stamp_of(const QString& path) {
  // A file that does not exist keeps the -1 defaults, so its absence can be compared like any
  // other state.
  FileStamp stamp;
#ifndef Q_OS_WIN
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return stamp;
  // A file put in place by a rename has another inode, which shows the change even if size and
  // modification time are equal.
  stamp.inode = static_cast<qint64>(status.st_ino);
  stamp.size = static_cast<qint64>(status.st_size);
  stamp.modified_ns = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  stamp.changed_ns = qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
#else
  const QFileInfo info(path);
  if (!info.exists()) return stamp;
  stamp.size = info.size();
  stamp.modified_ns = info.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
  return stamp;
}

QJsonArray DeviceRegistry::within_limits(const QJsonArray& records) {
  QJsonArray result;
  bool cut = false;
  for (const QJsonValue& value : records) {
    if (!value.isObject()) {
      // Entries that are not objects keep their place, so file order and count are unchanged.
      result.append(value);
      continue;
    }
    QJsonObject record = value.toObject();
    const bool name_cut = cut_text(record, "name", MAX_NAME_LENGTH);
    // Both cuts run as statements of their own; joined by || the second would be skipped after a
    // cut name.
    const bool serial_cut = cut_text(record, "serial-number", MAX_SERIAL_NUMBER_LENGTH);
    cut = cut || name_cut || serial_cut;
    result.append(record);
  }
  return cut ? result : records;
}

void DeviceRegistry::store(const FileStamp& stamp, const QJsonArray& records) const {
  std::lock_guard guard(cache_lock_);
  cached_stamp_ = stamp;
  cached_ = records;
}

QJsonArray DeviceRegistry::records() const {
  const QString path = get_database_path();
  {
    std::lock_guard guard(cache_lock_);
    // A hit costs one stat and no registry lock. The block ends before the RegistryLock below is
    // taken, keeping the two locks apart.
    if (cached_stamp_ && *cached_stamp_ == stamp_of(path)) return cached_;
  }
  QJsonArray records;
  FileStamp stamp;
  {
    RegistryLock lock(path);
    records = within_limits(read_database_unlocked(path));
    // Taken while the lock is still held, so it belongs to the content just read. Taken later, it
    // could describe another console's newer write and make the old records look current.
    stamp = stamp_of(path);
  }
  store(stamp, records);
  return records;
}

QList<DeviceRecord> DeviceRegistry::devices() const {
  QList<DeviceRecord> devices;
  for (const QJsonValue& value : records()) {
    // An entry that is not an object becomes an empty record with no type.
    DeviceRecord record(value.toObject());
    if (record.is_device()) devices.append(record);
  }
  return devices;
}

QList<GroupRecord> DeviceRegistry::groups() const {
  QList<GroupRecord> groups;
  for (const QJsonValue& value : records()) {
    GroupRecord record(value.toObject());
    if (record.is_group()) groups.append(record);
  }
  return groups;
}

std::optional<DeviceRecord> DeviceRegistry::device(const QString& id) const {
  // With duplicate ids the first in file order is returned.
  for (const DeviceRecord& record : devices())
    if (record.id() == id) return record;
  return std::nullopt;
}

void DeviceRegistry::edit(const std::function<void(RegistryEdit&)>& change) {
  const QString path = get_database_path();
  QJsonArray written;
  FileStamp stamp;
  {
    RegistryLock lock(path);
    RegistryEdit records(within_limits(read_database_unlocked(path)));
    // An exception thrown here leaves before the write, so file and cache stay as they were.
    change(records);
    if (!records.changed()) return;
    written = records.to_array();
    write_database_unlocked(path, written);
    stamp = stamp_of(path);
  }
  // The cache gets our own stamp before the watcher reports this write; check_for_outside_change()
  // then sees equal stamps and emits no second signal. Both locks are free at the emit, so slots
  // may use the registry.
  store(stamp, written);
  Q_EMIT changed();
}

void DeviceRegistry::replace_all(const QJsonArray& records) {
  const QString path = get_database_path();
  FileStamp stamp;
  {
    // No read comes first, as nothing of the old content is kept.
    RegistryLock lock(path);
    write_database_unlocked(path, records);
    stamp = stamp_of(path);
  }
  store(stamp, records);
  Q_EMIT changed();
}

void DeviceRegistry::check_for_outside_change() {
  std::optional<FileStamp> known;
  {
    std::lock_guard guard(cache_lock_);
    // Copied out because records() locks the same non-recursive mutex.
    known = cached_stamp_;
  }
  // Nothing read yet: nobody shows anything that could be stale.
  if (!known || *known == stamp_of(get_database_path())) return;
  try {
    // Called to refill the cache. If it throws, the old stamp stays, so the next folder change
    // tries again.
    records();
  } catch (const std::exception& error) {
    qCWarning(lc_registry).noquote()
        << "The registry changed on disk and cannot be read:" << error.what();
    return;
  }
  Q_EMIT changed();
}

}  // namespace corvexa
