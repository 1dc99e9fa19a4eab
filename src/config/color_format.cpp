/*
 * Converts colours to and from their two configuration texts, with a point as decimal sign
 * whatever the user's locale; the readers report bad text by an invalid colour, so callers must
 * test isValid().
 */
#include "config/color_format.h"

#include <QLocale>
#include <QStringList>

namespace corvexa::config {

QString color_to_str(const QColor& colour, const QString& delimiter) {
  // Two decimals lose precision: red 100 of 255 is written as "0.39" and reads back as 99.
  const QStringList parts{
      QString::number(colour.redF(), 'f', 2), QString::number(colour.greenF(), 'f', 2),
      QString::number(colour.blueF(), 'f', 2), QString::number(colour.alphaF(), 'f', 2)};
  return parts.join(delimiter);
}

QColor color_from_str(const QString& text, const QString& delimiter) {
  const QStringList parts = text.split(delimiter);
  if (text.trimmed().isEmpty() || parts.size() < 4) return {};
  float channels[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    channels[i] = QLocale::c().toFloat(parts.at(i).trimmed(), &ok);
    if (!ok) return {};
    // Numbers outside the range are accepted and limited, so "1.7" counts as 1.
    channels[i] = std::clamp(channels[i], 0.0f, 1.0f);
  }
  return QColor::fromRgbF(channels[0], channels[1], channels[2], channels[3]);
}

QString color_to_hex(const QColor& colour) {
  return QStringLiteral("0x%1%2%3%4")
      .arg(colour.red(), 2, 16, QLatin1Char('0'))
      .arg(colour.green(), 2, 16, QLatin1Char('0'))
      .arg(colour.blue(), 2, 16, QLatin1Char('0'))
      .arg(colour.alpha(), 2, 16, QLatin1Char('0'));
}

QColor color_from_hex(const QString& text) {
  const QString digits = text.mid(2).trimmed();
  if (digits.size() != 8) return {};
  bool ok = false;
  const uint rgba = digits.toUInt(&ok, 16);
  if (!ok) return {};
  // For "0xff800040" the shifts give red 255, green 128, blue 0 and alpha 64.
  return QColor((rgba >> 24) & 0xff, (rgba >> 16) & 0xff, (rgba >> 8) & 0xff, rgba & 0xff);
}

}  // namespace corvexa::config
