/*
 * Takes two locks in a fixed order, the process mutex and then an flock, and gives them up in
 * reverse. If the lock file fails, the mutex stays held; on Windows it is the only lock.
 */
#include "core/registry_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace corvexa {
namespace {

Q_LOGGING_CATEGORY(lc_lock, "app.registry")

std::mutex& process_lock() {
  static std::mutex lock;
  return lock;
}

// The lock needs its own file because saving replaces the registry by a rename, which would leave
// a lock on the old file.
QString lock_path_for(const QString& registry_path) {
  const QFileInfo registry(registry_path);
  return registry.dir().filePath("." + registry.fileName() + ".lock");
}

}  // namespace

RegistryLock::RegistryLock(const QString& registry_path) {
  process_lock().lock();
#ifndef Q_OS_WIN
  const QByteArray path = QFile::encodeName(lock_path_for(registry_path));
  // O_CLOEXEC keeps a started program from inheriting the descriptor and so prolonging the lock.
  fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    qCWarning(lc_lock).noquote() << "Registry lock file" << path
                                 << "cannot be opened:" << std::strerror(errno);
    return;
  }
  int result;
  do {
    result = ::flock(fd_, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    qCWarning(lc_lock).noquote() << "Registry lock file" << path
                                 << "cannot be locked:" << std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
  }
#else
  Q_UNUSED(registry_path);
#endif
}

RegistryLock::~RegistryLock() {
#ifndef Q_OS_WIN
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the flock
#endif
  process_lock().unlock();
}

}  // namespace corvexa
