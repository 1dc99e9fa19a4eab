#pragma once
// What a shell command prints, one line an entry (for checks on the built
// binaries with ldd and nm). A command that does not end within 30 s fails
// the test.

#include <QString>
#include <QStringList>

namespace corvexa::test {

QStringList command_output_lines(const QString& command);

}  // namespace corvexa::test
