#pragma once
// The single command-line text CreateProcessW takes, built from an argument
// list so that the started program's C runtime splits it back into exactly
// these arguments (blanks, quotes and backslashes included).

#include <QString>
#include <QStringList>

namespace corvexa::conn {

QString windows_quote_argument(const QString& argument);
QString windows_command_line(const QString& program, const QStringList& arguments);

}  // namespace corvexa::conn
