/*
 * Counts this process's threads of a given name and its open sockets by reading /proc.
 */
#include "process_census.h"

#include <unistd.h>
#include <QDir>
#include <QFile>

#include <cstring>

namespace corvexa::playback::test {

int threads_named(const QString& name) {
  int count = 0;
  const QDir tasks("/proc/self/task");
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + "/comm"));
    // The kernel ends the name with a newline, which has to be trimmed before comparing.
    if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
      ++count;
  }
  return count;
}

int open_sockets() {
  int count = 0;
  const QDir fds("/proc/self/fd");
  for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
    // readlink() adds no terminator; the zeroed buffer and the byte held back supply it.
    char target[64] = {};
    const QByteArray path = fds.filePath(fd).toLocal8Bit();
    if (::readlink(path.constData(), target, sizeof target - 1) > 0 &&
        std::strncmp(target, "socket:", 7) == 0)
      ++count;
  }
  return count;
}

}  // namespace corvexa::playback::test
