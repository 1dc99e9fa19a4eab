#pragma once
// The check of the URL fields: a text is acceptable only when it parses as a
// URL in strict mode; anything else counts as still being typed, so the
// field neither refuses the keystroke nor reports that editing finished.

#include <QValidator>

namespace corvexa::inputs {

class UrlValidator : public QValidator {
  Q_OBJECT
public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
};

}  // namespace corvexa::inputs
