/*
 * Runs a program through QProcess and waits in two steps, first for its start, then for its end.
 */
#include "support/program_run.h"

#include <QProcess>

namespace corvexa::test {

ProgramRun run_program(const QString& program, const QStringList& arguments, int timeout_ms) {
  constexpr int START_MS = 5000;
  QProcess process;
  process.start(program, arguments);
  ProgramRun result;
  if (!process.waitForStarted(START_MS)) {
    result.err = program + " did not start";
    return result;
  }
  if (!process.waitForFinished(timeout_ms)) {
    process.kill();
    process.waitForFinished();
    result.err = program + " did not finish in time\n";
  }
  result.out = QString::fromUtf8(process.readAllStandardOutput());
  // Appended, so a timeout notice stays ahead of what the program itself printed.
  result.err += QString::fromUtf8(process.readAllStandardError());
  // A killed process ends as a crash, so exit_code keeps its -1.
  if (process.exitStatus() == QProcess::NormalExit) result.exit_code = process.exitCode();
  return result;
}

}  // namespace corvexa::test
