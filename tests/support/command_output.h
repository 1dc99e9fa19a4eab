#pragma once
// What a shell command prints, one line an entry (for checks on the built
// binaries with ldd and nm). A command that does not end within 30 s fails
// the test.

#include <QString>
#include <QStringList>

namespace corvexa::test {

QStringList command_output_lines(const QString& command);

// The names of ours (namespace corvexa) that the shared library `library`
// takes from outside and the executable `executable` does not export: a
// library loaded into that executable would fail on them.
QStringList names_the_executable_lacks(const QString& library, const QString& executable);

}  // namespace corvexa::test
