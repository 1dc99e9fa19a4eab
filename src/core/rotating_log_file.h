#pragma once
// One log file that is renamed to <path>.1 (older copies shifting up to
// <path>.<backup_count>, the oldest dropped) before a write would make it
// larger than max_bytes. Records go straight to the descriptor, unbuffered, so
// a crash right after a record cannot lose it. Safe to share between threads.

#include <QByteArray>
#include <QString>
#include <mutex>
#include <string>

namespace corvexa {

class RotatingLogFile {
public:
  // max_bytes or backup_count of 0 means the file is never rotated.
  RotatingLogFile(const QString& path, qint64 max_bytes, int backup_count);
  ~RotatingLogFile();
  RotatingLogFile(const RotatingLogFile&) = delete;
  RotatingLogFile& operator=(const RotatingLogFile&) = delete;

  // Appends one record, which carries its own line break. Failures are
  // swallowed: there is nowhere left to report them, and logging must never be
  // the reason the program stops.
  void write(const QByteArray& record);

  bool is_open() const;
  QString path() const { return QString::fromStdString(path_); }

private:
  bool should_roll_over(qint64 incoming) const;
  void roll_over();
  void open_file();
  std::string backup_path(int index) const;

  const std::string path_;
  const qint64 max_bytes_;
  const int backup_count_;
  mutable std::mutex mutex_;
  int fd_ = -1;
  qint64 size_ = 0;
};

}  // namespace corvexa
