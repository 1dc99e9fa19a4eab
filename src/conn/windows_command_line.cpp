#include "conn/windows_command_line.h"

namespace corvexa::conn {

// The runtime's rules: an argument is split at blanks outside quotes; inside
// an argument, 2n backslashes before a quote stand for n backslashes and the
// quote delimits, 2n+1 stand for n backslashes and a literal quote;
// backslashes not followed by a quote are literal.
QString windows_quote_argument(const QString& argument) {
  const bool needs_quotes = argument.isEmpty() || argument.contains(' ') ||
                            argument.contains('\t') || argument.contains('\n') ||
                            argument.contains('\v') || argument.contains('"');
  if (!needs_quotes) return argument;
  QString quoted = QStringLiteral("\"");
  qsizetype backslashes = 0;
  for (const QChar character : argument) {
    if (character == '\\') {
      ++backslashes;
      continue;
    }
    if (character == '"') {
      quoted += QString(backslashes * 2 + 1, '\\');
    } else {
      quoted += QString(backslashes, '\\');
    }
    backslashes = 0;
    quoted += character;
  }
  // Backslashes before the closing quote are doubled so it stays a delimiter.
  quoted += QString(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

QString windows_command_line(const QString& program, const QStringList& arguments) {
  // The program name is parsed by different rules (no escapes), so it is
  // only ever quoted whole.
  QString line = program.contains(' ') || program.contains('\t') ? '"' + program + '"' : program;
  for (const QString& argument : arguments) line += ' ' + windows_quote_argument(argument);
  return line;
}

}  // namespace corvexa::conn
