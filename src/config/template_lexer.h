#pragma once
// Colouring of the alert message templates: plain text, with the "@!" and
// "!@" marks and the expression between them (which may span lines) set
// apart, quoted strings inside expressions apart again.

#include "config/line_lexer.h"

namespace corvexa::config {

class TemplateLexer : public LineLexer {
  Q_OBJECT
public:
  enum Style { DEFAULT = 0, DELIMITER, EXPRESSION, STRING };

  explicit TemplateLexer(QObject* parent = nullptr);

  const char* language() const override;
  QString description(int style) const override;

protected:
  int style_line(const QString& line, int state, QVector<int>& styles) const override;
  QColor style_colour(int style, bool dark) const override;
  bool style_bold(int style) const override;
};

}  // namespace corvexa::config
