#pragma once
// Colouring of the devices' INI files in the dialect their services read:
// section headers, keys, the "=" or ":" delimiter, values with their
// indented continuation lines, full-line "#"/";" comments, and lines the
// reader would reject.

#include "config/line_lexer.h"

namespace corvexa::config {

class IniLexer : public LineLexer {
  Q_OBJECT
public:
  enum Style { DEFAULT = 0, COMMENT, SECTION, KEY, DELIMITER, VALUE, ERROR };

  explicit IniLexer(QObject* parent = nullptr);

  const char* language() const override;
  QString description(int style) const override;

protected:
  int style_line(const QString& line, int state, QVector<int>& styles) const override;
  QColor style_colour(int style, bool dark) const override;
  bool style_bold(int style) const override;
};

}  // namespace corvexa::config
