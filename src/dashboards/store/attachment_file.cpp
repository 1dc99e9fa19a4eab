/*
 * Checks and encodes the path of an attachment, then streams its bytes through a part file.
 * append() gathers data in pending_ and writes it out in full chunks, finish() writes the
 * remainder and renames, and discard() drops the part file. The first failure stays in error_, a
 * failed open in the constructor included, and makes later append() and finish() calls return
 * false.
 */
#include "dashboards/store/attachment_file.h"

#include <QDir>
#include <QUrl>

namespace corvexa::dashboards {

namespace {
// The closing slash matters: without it "/data/records/a.jpg" would pass the prefix test as well.
const QString RECORDINGS = QStringLiteral("/data/rec/");
const QString DATA = QStringLiteral("/data");
}  // namespace

std::optional<QString> attachment_request_path(const QString& remote_path) {
  if (!remote_path.startsWith('/')) return std::nullopt;
  for (const QChar c : remote_path) {
    // Control characters, a query or a fragment would change what is asked for.
    if (c.unicode() < 0x20 || c == '?' || c == '#' || c == '\\') return std::nullopt;
  }
  // A path that "." or ".." segments would change is refused outright: its
  // cache name is made from its text, so it must mean what it says.
  const QString clean = QDir::cleanPath(remote_path);
  if (clean != remote_path) return std::nullopt;
  if (!clean.startsWith(RECORDINGS) || clean.size() == RECORDINGS.size()) return std::nullopt;
  const QString path = clean.mid(DATA.size());
  // "/data/rec/a b.jpg" comes out as "/rec/a%20b.jpg"; slashes are exempt from the encoding so
  // that the path keeps its segments.
  return QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

AttachmentFile::AttachmentFile(QString final_path)
    : final_path_(std::move(final_path)), part_(final_path_ + QStringLiteral(".part")) {
  if (!part_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    fail(QStringLiteral("cannot write %1: %2").arg(part_.fileName(), part_.errorString()));
  }
  pending_.reserve(CHUNK_BYTES);
}

AttachmentFile::~AttachmentFile() {
  if (!finished_) discard();
}

bool AttachmentFile::fail(const QString& what) {
  if (error_.isEmpty()) error_ = what;
  return false;
}

bool AttachmentFile::write_chunk(QByteArrayView chunk) {
  if (part_.write(chunk.data(), chunk.size()) != chunk.size()) {
    return fail(QStringLiteral("cannot write %1: %2").arg(part_.fileName(), part_.errorString()));
  }
  written_ += chunk.size();
  return true;
}

bool AttachmentFile::append(QByteArrayView data) {
  if (!error_.isEmpty()) return false;
  while (!data.isEmpty()) {
    // With 8000 bytes pending and 500 arriving, 192 are taken, the full 8192 are written and the
    // other 308 wait in pending_.
    const qsizetype take = std::min(CHUNK_BYTES - pending_.size(), data.size());
    pending_.append(data.first(take));
    data = data.sliced(take);
    if (pending_.size() == CHUNK_BYTES) {
      if (!write_chunk(pending_)) return false;
      pending_.clear();
    }
  }
  return true;
}

bool AttachmentFile::finish() {
  if (!error_.isEmpty()) {
    discard();
    return false;
  }
  if (!pending_.isEmpty() && !write_chunk(pending_)) {
    discard();
    return false;
  }
  pending_.clear();
  // flush() reports the write errors that buffered writes kept back.
  if (!part_.flush()) {
    fail(QStringLiteral("cannot write %1: %2").arg(part_.fileName(), part_.errorString()));
    discard();
    return false;
  }
  part_.close();
  // QFile::rename() does not overwrite, so an older file of that name has to go first.
  QFile::remove(final_path_);
  if (!QFile::rename(part_.fileName(), final_path_)) {
    fail(QStringLiteral("cannot rename %1 to %2").arg(part_.fileName(), final_path_));
    discard();
    return false;
  }
  finished_ = true;
  return true;
}

void AttachmentFile::discard() {
  part_.close();
  QFile::remove(part_.fileName());
  // Set here too, so that the destructor does not clean up a second time.
  finished_ = true;
}

}  // namespace corvexa::dashboards
