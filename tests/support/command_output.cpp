/*
 * Runs shell commands and compares two symbol lists, to find the corvexa names a library needs but
 * an executable does not export.
 */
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

QStringList names_the_executable_lacks(const QString& library, const QString& executable) {
  // Mangled C++ names write the namespace as its length and name, hence 7corvexa.
  const QStringList wanted = command_output_lines(
      QStringLiteral("nm -D --undefined-only '%1' | awk '{print $2}' | grep 7corvexa")
          .arg(library));
  // With nothing wanted, nothing could be missing, and the comparison would pass unchecked.
  EXPECT_FALSE(wanted.isEmpty()) << library.toStdString() << " takes nothing of ours";
  const QStringList exported = command_output_lines(
      QStringLiteral("nm -D --defined-only '%1' | awk '{print $3}'").arg(executable));
  QStringList missing;
  for (const QString& name : wanted)
    if (!exported.contains(name)) missing << name;
  return missing;
}

}  // namespace corvexa::test
