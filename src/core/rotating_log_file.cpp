#include "core/rotating_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>

namespace corvexa {

namespace {

bool write_all(int fd, const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

RotatingLogFile::RotatingLogFile(const QString& path, qint64 max_bytes, int backup_count)
    : path_(QFile::encodeName(path).toStdString()),
      max_bytes_(max_bytes),
      backup_count_(backup_count) {
  open_file();
}

RotatingLogFile::~RotatingLogFile() {
  if (fd_ >= 0) ::close(fd_);
}

void RotatingLogFile::write(const QByteArray& record) {
  std::lock_guard lock(mutex_);
  if (should_roll_over(record.size())) roll_over();
  if (fd_ < 0) return;
  if (write_all(fd_, record.constData(), record.size())) size_ += record.size();
}

bool RotatingLogFile::is_open() const {
  std::lock_guard lock(mutex_);
  return fd_ >= 0;
}

bool RotatingLogFile::should_roll_over(qint64 incoming) const {
  if (max_bytes_ <= 0 || backup_count_ <= 0) return false;
  // An empty file is kept even for a record larger than max_bytes: rotating it
  // would only push an empty copy through the backups.
  return size_ > 0 && size_ + incoming > max_bytes_;
}

void RotatingLogFile::roll_over() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // rename() replaces the target, so the oldest copy simply disappears; a
  // missing intermediate copy (ENOENT) is normal after a fresh start.
  for (int index = backup_count_ - 1; index >= 1; --index) {
    std::rename(backup_path(index).c_str(), backup_path(index + 1).c_str());
  }
  std::rename(path_.c_str(), backup_path(1).c_str());
  open_file();
}

void RotatingLogFile::open_file() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  struct stat info {};
  size_ = (fd_ >= 0 && ::fstat(fd_, &info) == 0) ? info.st_size : 0;
}

std::string RotatingLogFile::backup_path(int index) const {
  return path_ + "." + std::to_string(index);
}

}  // namespace corvexa
