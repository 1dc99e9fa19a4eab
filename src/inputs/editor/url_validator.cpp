/*
 * Judges the whole text through QUrl, so an empty field stays Intermediate.
 */
#include "inputs/editor/url_validator.h"

#include <QUrl>

namespace corvexa::inputs {

QValidator::State UrlValidator::validate(QString& input, int&) const {
  return QUrl(input, QUrl::StrictMode).isValid() ? Acceptable : Intermediate;
}

}  // namespace corvexa::inputs
