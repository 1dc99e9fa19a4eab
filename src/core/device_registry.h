#pragma once
// The device registry: the only reader and writer of database.json. It hands
// out the registry's records (typed, or as the file's JSON), runs every change
// as a read-change-write under the registry lock, so that an edit always
// starts from the file as it is now (another thread or another console on the
// same settings folder may have written it), and announces each change once.
//
// Threads: reads from any thread (connection workers, the latency
// measurement) get copies; the parsed file is cached and parsed again only
// when the file changed on disk. Edits run on the caller's thread (the event
// loop in practice); `changed` is emitted on it, and also when the registry
// notices a write by another process. cache_lock_ guards the cache and is
// never held while the registry lock is being taken.

#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QObject>
#include <functional>
#include <mutex>
#include <optional>

#include "core/device_record.h"
#include "core/registry_edit.h"

namespace corvexa {

class DeviceRegistry : public QObject {
  Q_OBJECT
public:
  // database.json in the settings folder.
  explicit DeviceRegistry(QObject* parent = nullptr);

  // The whole registry in file order. Throws SettingsError for a file that
  // cannot be read or parsed.
  QJsonArray records() const;
  QList<DeviceRecord> devices() const;
  QList<GroupRecord> groups() const;
  std::optional<DeviceRecord> device(const QString& id) const;

  // Runs `change` on the records as the file holds them now and writes the
  // result back (nothing is written when nothing changed). The change must
  // not call back into the registry. Throws SettingsError, leaving the file
  // as it was, when reading or writing fails.
  void edit(const std::function<void(RegistryEdit&)>& change);
  // The whole registry replaced (imports, tests).
  void replace_all(const QJsonArray& records);

  // Looks at the file again; emits `changed` when someone else wrote it.
  void check_for_outside_change();

Q_SIGNALS:
  void changed();

private:
  struct FileStamp {
    qint64 inode = -1;
    qint64 size = -1;
    qint64 modified_ns = -1;
    qint64 changed_ns = -1;
    bool operator==(const FileStamp&) const = default;
  };
  static FileStamp stamp_of(const QString& path);
  // Long names and serial numbers are cut, and said so in the log, before
  // anything shows them.
  static QJsonArray within_limits(const QJsonArray& records);
  void store(const FileStamp& stamp, const QJsonArray& records) const;

  mutable std::mutex cache_lock_;
  mutable std::optional<FileStamp> cached_stamp_;
  mutable QJsonArray cached_;
  QFileSystemWatcher watcher_;
};

}  // namespace corvexa
