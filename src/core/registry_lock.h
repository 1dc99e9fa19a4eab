#pragma once
// The registry lock: held around every read and every read-change-write of
// database.json. It serialises the threads of this process (a mutex) and the
// console processes that share one settings folder (flock on a lock file
// beside the registry), so an edit never works on a stale copy.
// Any thread; not recursive: code holding it must not take it again.

#include <QString>

namespace corvexa {

class RegistryLock {
public:
  // Blocks until the lock is held. `registry_path` names database.json; the
  // lock file is ".database.json.lock" in the same folder.
  explicit RegistryLock(const QString& registry_path);
  ~RegistryLock();
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;

  // False when the lock file could not be opened or locked (a read-only
  // folder): the process-wide part still holds.
  bool holds_between_processes() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};

}  // namespace corvexa
