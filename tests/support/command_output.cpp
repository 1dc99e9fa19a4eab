#include "support/command_output.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace corvexa::test {

QStringList command_output_lines(const QString& command) {
  QProcess process;
  process.start("sh", {"-c", command});
  EXPECT_TRUE(process.waitForFinished(30000)) << command.toStdString();
  return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace corvexa::test
