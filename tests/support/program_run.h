#pragma once
// A program run to its end for a test: its exit code and what it printed.
// One that does not start, or does not end in time (then killed), says so in
// `err` and has no exit code.

#include <QString>
#include <QStringList>

namespace corvexa::test {

struct ProgramRun {
  int exit_code = -1;  // -1: it did not start, crashed or was killed
  QString out;
  QString err;
};

ProgramRun run_program(const QString& program, const QStringList& arguments, int timeout_ms);

}  // namespace corvexa::test
