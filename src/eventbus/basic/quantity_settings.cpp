/*
 * Makes the number field used by the quantity parts, with its input check and fixed width.
 */
#include "eventbus/basic/quantity_settings.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace corvexa::eventbus {

namespace {
constexpr const char* WHOLE_NUMBER = "^[0-9]+$";
// Accepts "12", "3.25" and ".5"; "3." passes only as an intermediate state while typing.
constexpr const char* DECIMAL_NUMBER = "^[0-9]*[.]?[0-9]+$";
constexpr const char* TWELVE_DIGITS = "000000000000";
}  // namespace

QLineEdit* make_quantity_field(bool decimals, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  const QRegularExpression pattern(QString::fromLatin1(decimals ? DECIMAL_NUMBER : WHOLE_NUMBER));
  // The validator checks what the user types; setText() bypasses it.
  field->setValidator(new QRegularExpressionValidator(pattern, field));
  const QMargins margins = field->textMargins() + field->contentsMargins();
  field->setFixedWidth(field->fontMetrics().horizontalAdvance(QLatin1String(TWELVE_DIGITS)) +
                       margins.left() + margins.right() + 12);
  return field;
}

}  // namespace corvexa::eventbus
