#pragma once
// The two text forms of a colour in configuration files: the float form
// "r;g;b;a" with two decimals per channel (model blend colours use ","), and
// the hexadecimal form "0xrrggbbaa".

#include <QColor>
#include <QString>

namespace corvexa::config {

// Opaque red gives "1.00;0.00;0.00;1.00".
QString color_to_str(const QColor& colour, const QString& delimiter = QStringLiteral(";"));
// Splits on the delimiter and reads the first four parts as fractions of 1.
// Empty text, fewer than four parts or a part that is not a number give an
// invalid colour.
QColor color_from_str(const QString& text, const QString& delimiter = QStringLiteral(";"));

// "0x" and eight lower-case digits, red, green, blue, alpha.
QString color_to_hex(const QColor& colour);
// Drops the first two characters ("0x") and reads red, green, blue and alpha
// from the eight digits after them; anything else gives an invalid colour.
QColor color_from_hex(const QString& text);

}  // namespace corvexa::config
