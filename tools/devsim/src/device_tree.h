#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvexa::devsim {

// The device's file system, confined to one root folder. Every path handed in
// by a client is relative to the root; anything that would leave it (.., an
// absolute path after cleaning, a symbolic link pointing outside) is refused.
class DeviceTree {
public:
  struct Listing {
    QStringList dirs;
    QStringList files;
  };

  explicit DeviceTree(QString root);

  const QString& root() const { return root_; }
  std::optional<QString> resolve(const QString& relative) const;
  static bool is_pattern(const QString& relative);
  static QString normalise(QString relative);

  // Recursive listing of a folder, a single file, or the files matching a
  // pattern in which "**" spans folders and "*" stays inside one name.
  std::optional<Listing> list(const QString& relative) const;
  std::optional<QByteArray> read(const QString& relative) const;
  bool write(const QString& relative, const QByteArray& data) const;
  bool exists_file(const QString& relative) const;
  bool remove(const QString& relative) const;

private:
  Listing list_folder(const QString& relative) const;
  Listing list_pattern(const QString& pattern) const;
  QString relative_of(const QString& absolute) const;

  QString root_;
};

}  // namespace corvexa::devsim
