/*
 * Maps client paths to files under one root folder and lists, reads, writes and deletes them
 * there. Paths are brought to one form by normalise() and checked by resolve(), which hands back
 * an absolute path or nothing; the file operations start from that answer. A listing is a folder
 * walk, a single file or a wildcard search whose pattern becomes a regular expression. The only
 * state is the root path, so each call looks at the disk afresh.
 */
#include "device_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

namespace corvexa::devsim {

namespace {

QRegularExpression pattern_regex(const QString& pattern) {
  QString rx;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == '*' && i + 1 < pattern.size() && pattern[i + 1] == '*') {
      const bool slash = i + 2 < pattern.size() && pattern[i + 2] == '/';
      rx += slash ? "(?:.*/)?" : ".*";
      i += slash ? 2 : 1;
    } else if (c == '*') {
      rx += "[^/]*";
    } else if (c == '?') {
      rx += "[^/]";
    } else {
      rx += QRegularExpression::escape(QString(c));
    }
  }
  return QRegularExpression(QRegularExpression::anchoredPattern(rx));
}

QString fixed_prefix(const QString& pattern) {
  const QStringList parts = pattern.split('/');
  QStringList fixed;
  for (const QString& part : parts) {
    if (DeviceTree::is_pattern(part)) break;
    fixed << part;
  }
  if (fixed.size() == parts.size()) fixed.removeLast();
  return fixed.join('/');
}

void sort_unique(QStringList& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

}  // namespace

DeviceTree::DeviceTree(QString root) : root_(QDir(root).absolutePath()) {}

QString DeviceTree::normalise(QString relative) {
  relative.replace('\\', '/');
  while (relative.startsWith('/')) relative.remove(0, 1);
  while (relative.endsWith('/')) relative.chop(1);
  return relative;
}

bool DeviceTree::is_pattern(const QString& relative) {
  return relative.contains('*') || relative.contains('?') || relative.contains('[');
}

std::optional<QString> DeviceTree::resolve(const QString& relative) const {
  const QString rel = normalise(relative);
  // Tested before cleanPath(), which would fold the dots away; a/../b is refused even though it
  // stays inside.
  if (rel.split('/').contains("..")) return std::nullopt;
  const QString absolute = QDir::cleanPath(root_ + '/' + rel);
  // The added slash keeps siblings out: with root /srv/dev, the path /srv/dev2/x begins with the
  // root's text but not with /srv/dev/.
  if (absolute != root_ && !absolute.startsWith(root_ + '/')) return std::nullopt;
  // A link inside the tree must not lead the client out of it.
  const QString canonical = QFileInfo(absolute).canonicalFilePath();
  // The root may itself be reached through a link, so both sides are compared in canonical form.
  const QString canonical_root = QFileInfo(root_).canonicalFilePath();
  if (!canonical.isEmpty() && canonical != canonical_root &&
      !canonical.startsWith(canonical_root + '/'))
    return std::nullopt;
  return absolute;
}

QString DeviceTree::relative_of(const QString& absolute) const {
  return QDir(root_).relativeFilePath(absolute);
}

std::optional<DeviceTree::Listing> DeviceTree::list(const QString& relative) const {
  const QString rel = normalise(relative);
  if (is_pattern(rel)) {
    // list_pattern() resolves only the part before the first wildcard, so dots after it have to be
    // caught here.
    if (rel.split('/').contains("..")) return std::nullopt;
    return list_pattern(rel);
  }
  const auto absolute = resolve(rel);
  if (!absolute) return std::nullopt;
  const QFileInfo info(*absolute);
  if (info.isDir()) return list_folder(rel);
  if (info.isFile()) return Listing{{relative_of(info.absolutePath())}, {rel}};
  return std::nullopt;
}

// The caller must have resolved the path already, because the result is dereferenced unchecked.
DeviceTree::Listing DeviceTree::list_folder(const QString& relative) const {
  Listing listing{{relative}, {}};
  QDirIterator it(*resolve(relative), QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    (info.isDir() ? listing.dirs : listing.files) << relative_of(info.absoluteFilePath());
  }
  sort_unique(listing.dirs);
  sort_unique(listing.files);
  return listing;
}

DeviceTree::Listing DeviceTree::list_pattern(const QString& pattern) const {
  Listing listing;
  const auto base = resolve(fixed_prefix(pattern));
  if (!base || !QFileInfo(*base).isDir()) return listing;
  const QRegularExpression rx = pattern_regex(pattern);
  QDirIterator it(*base, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    // The pattern is written from the root, so it is matched against the path from the root, not
    // from the base folder.
    const QString rel = relative_of(it.next());
    if (!rx.match(rel).hasMatch()) continue;
    listing.files << rel;
    listing.dirs << relative_of(QFileInfo(it.filePath()).absolutePath());
  }
  sort_unique(listing.dirs);
  sort_unique(listing.files);
  return listing;
}

std::optional<QByteArray> DeviceTree::read(const QString& relative) const {
  const auto absolute = resolve(relative);
  if (!absolute || !QFileInfo(*absolute).isFile()) return std::nullopt;
  QFile file(*absolute);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

bool DeviceTree::write(const QString& relative, const QByteArray& data) const {
  const auto absolute = resolve(relative);
  if (!absolute || normalise(relative).isEmpty()) return false;
  if (!QDir().mkpath(QFileInfo(*absolute).absolutePath())) return false;
  QSaveFile file(*absolute);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // QSaveFile remembers a failed write and makes commit() return false; the target is replaced
  // only by a successful commit.
  file.write(data);
  return file.commit();
}

bool DeviceTree::exists_file(const QString& relative) const {
  const auto absolute = resolve(relative);
  return absolute && QFileInfo(*absolute).isFile();
}

bool DeviceTree::remove(const QString& relative) const {
  const auto absolute = resolve(relative);
  if (!absolute || !QFileInfo(*absolute).isFile()) return false;
  return QFile::remove(*absolute);
}

}  // namespace corvexa::devsim
