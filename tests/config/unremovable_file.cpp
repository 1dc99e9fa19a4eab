/*
 * Writes a small file and then blocks its deletion, first through the inode's immutable flag and,
 * if that is refused, by taking write permission off the parent folder. The constructor records
 * which of the two it used, and the destructor undoes just that one, so that the folder can be
 * removed afterwards.
 */
#include "unremovable_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/temp_home.h"

namespace corvexa::config::test {

UnremovableFile::UnremovableFile(const QString& path) : path_(path) {
  if (!corvexa::test::write_file(path, "held\n")) return;
  immutable_ = set_immutable(true);
  if (!immutable_) {
    QFile::setPermissions(QFileInfo(path).path(), QFile::ReadOwner | QFile::ExeOwner);
    read_only_folder_ = true;
  }
  // Whatever was tried, only a failed delete proves it.
  pinned_ = !QFile::remove(path) && QFileInfo::exists(path);
}

UnremovableFile::~UnremovableFile() {
  if (immutable_) set_immutable(false);
  if (read_only_folder_)
    QFile::setPermissions(QFileInfo(path_).path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool UnremovableFile::set_immutable(bool on) const {
  const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // FS_IOC_SETFLAGS replaces the whole flag word, so the flags read above are carried over and
    // only the immutable bit changes.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

}  // namespace corvexa::config::test
