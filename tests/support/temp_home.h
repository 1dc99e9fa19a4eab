#pragma once
// A private HOME and TMPDIR for one test process, so tests never touch the
// developer's settings folder and never see each other's files.

#include <QString>
#include <QTemporaryDir>

namespace corvexa::test {

class TempHome {
public:
  TempHome();
  QString path() const { return dir_.path(); }
  QString settings_dir() const { return dir_.path() + "/.corvexa-gui"; }

private:
  QTemporaryDir dir_;
};

// Writes text to a file, creating its folders. Returns false on failure.
bool write_file(const QString& path, const QByteArray& content);
QByteArray read_file(const QString& path);

}  // namespace corvexa::test
