/*
 * Splits a log line into a leading time stamp, if it has one, and a remainder that gets one single
 * style. style_line picks the styles; style_colour and style_bold then say how each of them looks.
 * Nothing carries over between lines: the incoming state is ignored and the returned one is
 * DEFAULT.
 */
#include "config/log_lexer.h"

#include <QRegularExpression>

namespace corvexa::config {

LogLexer::LogLexer(QObject* parent) : LineLexer(parent) {}

const char* LogLexer::language() const { return "Log"; }

QString LogLexer::description(int style) const {
  switch (style) {
    case DEFAULT: return QStringLiteral("Default");
    case TIMESTAMP: return QStringLiteral("Time stamp");
    case ERROR: return QStringLiteral("Error");
    case WARNING: return QStringLiteral("Warning");
    case INFO: return QStringLiteral("Information");
    case DEBUG: return QStringLiteral("Debug");
    case SUCCESS: return QStringLiteral("Success");
    default: return QString();
  }
}

int LogLexer::style_line(const QString& line, int, QVector<int>& styles) const {
  // ISO 8601 (device services), "day.month hour:minute" (journals) and
  // syslog's "Mon dd hh:mm:ss".
  static const QRegularExpression stamp(
      QStringLiteral(R"(^(\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(:\d{2}([.,]\d+)?)?(Z|[+-]\d{2}:?\d{2})?)"
                     R"(|\d{2}\.\d{2} \d{2}:\d{2}|[A-Z][a-z]{2} [ \d]\d \d{2}:\d{2}:\d{2}))"));
  // The first level word decides: "INFO ... error count 0" is an info line.
  static const QRegularExpression level(
      QStringLiteral(R"(\b(error|critical|fatal|exception|traceback|warning|warn|info|debug)\b)"),
      QRegularExpression::CaseInsensitiveOption);
  // Upper case only, and only at the start of the message: after a stamp " - OK saved" matches,
  // "not OK" does not.
  static const QRegularExpression ok(QStringLiteral(R"(^\s*(- )?OK\b)"));

  int rest = 0;
  if (const auto m = stamp.match(line); m.hasMatch()) {
    rest = int(m.capturedEnd());
    for (int i = 0; i < rest; ++i) styles[i] = TIMESTAMP;
  }
  // The stamp is cut off so that the ^ in the OK pattern means the start of the message.
  const QString message = line.mid(rest);
  int style = DEFAULT;
  // Tested before the level words, so "OK, no error" stays a success.
  if (ok.match(message).hasMatch()) {
    style = SUCCESS;
  } else if (const auto m = level.match(message); m.hasMatch()) {
    const QString word = m.captured(1).toLower();
    if (word == QLatin1String("info"))
      style = INFO;
    else if (word == QLatin1String("debug"))
      style = DEBUG;
    else if (word.startsWith(QLatin1String("warn")))
      style = WARNING;
    else
      style = ERROR;
  }
  for (int i = rest; i < line.size(); ++i) styles[i] = style;
  return DEFAULT;
}

QColor LogLexer::style_colour(int style, bool dark) const {
  switch (style) {
    case TIMESTAMP: return dark ? QColor(140, 140, 140) : QColor(110, 110, 110);
    case ERROR: return dark ? QColor(255, 110, 110) : QColor(200, 0, 0);
    case WARNING: return dark ? QColor(255, 190, 80) : QColor(180, 100, 0);
    // An invalid colour makes defaultColor use the palette's text colour, so information lines
    // look like plain text.
    case INFO: return QColor();
    case DEBUG: return dark ? QColor(130, 150, 200) : QColor(90, 110, 160);
    case SUCCESS: return dark ? QColor(130, 220, 130) : QColor(0, 130, 0);
    default: return QColor();
  }
}

bool LogLexer::style_bold(int style) const { return style == ERROR; }

}  // namespace corvexa::config
