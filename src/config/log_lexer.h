#pragma once
// Colouring of log lines (device log files and the windows' journals): the
// leading time stamp, then the rest of the line by the first level word it
// carries; a journal line whose message starts with "OK" reads as success.

#include "config/line_lexer.h"

namespace corvexa::config {

class LogLexer : public LineLexer {
  Q_OBJECT
public:
  enum Style { DEFAULT = 0, TIMESTAMP, ERROR, WARNING, INFO, DEBUG, SUCCESS };

  explicit LogLexer(QObject* parent = nullptr);

  const char* language() const override;
  QString description(int style) const override;

protected:
  int style_line(const QString& line, int state, QVector<int>& styles) const override;
  QColor style_colour(int style, bool dark) const override;
  bool style_bold(int style) const override;
};

}  // namespace corvexa::config
