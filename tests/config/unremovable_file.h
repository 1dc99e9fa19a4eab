#pragma once
// A file inside a cache folder that the folder's removal cannot delete, for as
// long as the object lives: immutable where the file system allows it (root on
// ext4), else inside a folder without write permission (an ordinary user).

#include <QString>

namespace corvexa::config::test {

class UnremovableFile {
public:
  // Creates `path` (with its folders) and pins it.
  explicit UnremovableFile(const QString& path);
  ~UnremovableFile();
  UnremovableFile(const UnremovableFile&) = delete;
  UnremovableFile& operator=(const UnremovableFile&) = delete;

  // Whether the pin took: a test without it has nothing to show.
  bool pinned() const { return pinned_; }

private:
  bool set_immutable(bool on) const;

  QString path_;
  bool immutable_ = false;
  bool read_only_folder_ = false;
  bool pinned_ = false;
};

}  // namespace corvexa::config::test
