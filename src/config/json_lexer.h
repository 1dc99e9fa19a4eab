#pragma once
// Colouring of JSON (alert rules, tester data): object keys apart from string
// values, numbers, true/false/null, punctuation, and anything a JSON reader
// would stop at.

#include "config/line_lexer.h"

namespace corvexa::config {

class JsonLexer : public LineLexer {
  Q_OBJECT
public:
  enum Style { DEFAULT = 0, KEY, STRING, NUMBER, KEYWORD, OPERATOR, ERROR };

  explicit JsonLexer(QObject* parent = nullptr);

  const char* language() const override;
  QString description(int style) const override;

protected:
  int style_line(const QString& line, int state, QVector<int>& styles) const override;
  QColor style_colour(int style, bool dark) const override;
};

}  // namespace corvexa::config
