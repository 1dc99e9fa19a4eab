#pragma once
// One attachment on its way into the media cache: where a device path may be
// fetched from, and the file it is streamed into ("<name>.part" in chunks of
// 8192 bytes, renamed to the final name only once complete, so a cut
// download or a full disk never leaves a file that looks whole).
// One thread at a time (the download's pool thread).

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <optional>

namespace corvexa::dashboards {

// The path to GET on the guest API for an attachment the device names, or
// none when it points anywhere but the device's recordings ("/data/rec/..."
// once "." and ".." are resolved): a record from a device must not make the
// console fetch other files.
std::optional<QString> attachment_request_path(const QString& remote_path);

class AttachmentFile {
public:
  static constexpr qsizetype CHUNK_BYTES = 8192;

  explicit AttachmentFile(QString final_path);
  ~AttachmentFile();  // removes an unfinished part file
  AttachmentFile(const AttachmentFile&) = delete;
  AttachmentFile& operator=(const AttachmentFile&) = delete;

  // False once a write failed (the error says why); the transfer then stops.
  bool append(QByteArrayView data);
  // Writes what is left, closes and renames to the final name; false (and no
  // file left) on any failure.
  bool finish();
  void discard();

  qint64 size() const { return written_; }
  QString error() const { return error_; }
  const QString& final_path() const { return final_path_; }

private:
  bool write_chunk(QByteArrayView chunk);
  bool fail(const QString& what);

  const QString final_path_;
  QFile part_;
  QByteArray pending_;
  qint64 written_ = 0;
  QString error_;
  bool finished_ = false;
};

}  // namespace corvexa::dashboards
