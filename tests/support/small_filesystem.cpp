/*
 * Mounts a size-limited tmpfs in a private mount namespace and fills a file system up to a chosen
 * remainder.
 */
#include "support/small_filesystem.h"

#include <sched.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>

namespace corvexa::test {

bool mount_small_filesystem(const QString& folder, const char* size) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  // Where / is a shared mount, the tmpfs would otherwise propagate back to the parent namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const QByteArray options = QByteArray("size=") + size + ",mode=0700";
  return QDir().mkpath(folder) && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs",
                                          0, options.constData()) == 0;
}

bool fill_filesystem(const QString& folder, qint64 free_bytes) {
  QFile filler(QDir(folder).filePath("filler"));
  if (!filler.open(QIODevice::WriteOnly)) return false;
  const QByteArray block(4096, 'x');
  // flush() pushes each block out of QFile's buffer, so a full file system ends the loop here.
  while (filler.write(block) == block.size() && filler.flush()) {
  }
  filler.close();
  // A 65536-byte filler with free_bytes 8192 shrinks to 57344; asking for more than its size
  // empties it.
  return filler.resize(std::max<qint64>(0, filler.size() - free_bytes));
}

}  // namespace corvexa::test
