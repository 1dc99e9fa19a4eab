#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvexa::test {

TempHome::TempHome() : dir_(QDir::tempPath() + "/corvexa-test-XXXXXX") {
  qputenv("HOME", dir_.path().toLocal8Bit());
  const QString tmp = dir_.path() + "/tmp";
  QDir().mkpath(tmp);
  qputenv("TMPDIR", tmp.toLocal8Bit());
}

bool write_file(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(content) == content.size();
}

QByteArray read_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace corvexa::test
