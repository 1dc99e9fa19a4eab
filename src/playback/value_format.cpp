/*
 * Puts a number into a text template that holds a replacement field such as {:.1f}. format_value
 * cuts out the field, parse_field_format reads its specification, digits_of renders the magnitude,
 * and format_field adds sign and padding. A specification that cannot be parsed falls back to 12
 * significant digits instead of failing.
 */
#include "playback/value_format.h"

#include <cmath>

namespace corvexa::playback {

namespace {

// The defaults describe an empty specification: width 0 means no padding and precision -1 means
// none was given.
struct FieldFormat {
  QChar fill = u' ';
  QChar align;  // '<', '>', '^', '=' or none
  QChar sign = u'-';
  int width = 0;
  int precision = -1;
  bool thousands = false;
  QChar type = u'g';
};

bool is_align(QChar c) { return c == u'<' || c == u'>' || c == u'^' || c == u'='; }

// Reads the parts in a fixed order, each optional: "*^+12,.3f" gives fill *, centred, plus sign,
// width 12, thousands, precision 3 and type f. Leftover characters or an unknown type yield
// nullopt.
std::optional<FieldFormat> parse_field_format(const QString& fmt) {
  FieldFormat out;
  qsizetype i = 0;
  // Returns a null character past the end, so the checks below need no bounds tests.
  const auto at = [&](qsizetype k) { return k < fmt.size() ? fmt[k] : QChar(); };
  // The second character is tested first, so an alignment sign can itself be the fill: "<>8" fills
  // with < and aligns right.
  if (at(1) != QChar() && is_align(at(1))) {
    out.fill = at(0);
    out.align = at(1);
    i = 2;
  } else if (is_align(at(0))) {
    out.align = at(0);
    i = 1;
  }
  if (at(i) == u'+' || at(i) == u'-' || at(i) == u' ') out.sign = fmt[i++];
  if (at(i) == u'0') {
    // A leading zero means zero padding after the sign unless an explicit
    // alignment was given.
    if (out.align.isNull()) {
      out.fill = u'0';
      out.align = u'=';
    }
    ++i;
  }
  qsizetype start = i;
  while (at(i).isDigit()) ++i;
  if (i > start) out.width = fmt.mid(start, i - start).toInt();
  if (at(i) == u',') {
    out.thousands = true;
    ++i;
  }
  if (at(i) == u'.') {
    start = ++i;
    while (at(i).isDigit()) ++i;
    if (i == start) return std::nullopt;
    out.precision = fmt.mid(start, i - start).toInt();
  }
  if (i < fmt.size()) out.type = fmt[i++];
  if (i != fmt.size()) return std::nullopt;
  if (QStringLiteral("fFeEgGd%").indexOf(out.type) < 0) return std::nullopt;
  return out;
}

QString digits_of(double magnitude, const FieldFormat& fmt) {
  const int precision = fmt.precision < 0 ? 6 : fmt.precision;
  QString text;
  switch (fmt.type.unicode()) {
    case 'f':
    case 'F': text = QString::number(magnitude, 'f', precision); break;
    case 'e':
    case 'E': text = QString::number(magnitude, fmt.type.toLatin1(), precision); break;
    case '%': text = QString::number(magnitude * 100, 'f', precision) + u'%'; break;
    // Halves round away from zero, so 2.5 gives 3.
    case 'd': text = QString::number(std::round(magnitude), 'f', 0); break;
    default:
      text = fmt.precision < 0
                 ? QString::number(magnitude, 'g', 12)
                 : QString::number(magnitude, fmt.type.toLatin1(), std::max(precision, 1));
  }
  if (fmt.thousands) {
    qsizetype end = text.indexOf(u'.');
    if (end < 0) end = text.size();
    // Works from right to left so that inserted commas do not shift the places still to come:
    // 1234567.5 becomes 1234,567.5 and then 1,234,567.5.
    for (qsizetype k = end - 3; k > 0 && text[k - 1].isDigit(); k -= 3) text.insert(k, u',');
  }
  return text;
}

QString format_field(const FieldFormat& fmt, double value) {
  // Always padded on the left with spaces; fill, alignment and sign are ignored.
  if (std::isnan(value)) return QStringLiteral("nan").rightJustified(fmt.width, u' ');
  // Negative zero is shown without a minus.
  const bool negative = std::signbit(value) && value != 0.0;
  QString sign;
  if (negative) {
    sign = QStringLiteral("-");
  } else if (fmt.sign == u'+') {
    sign = QStringLiteral("+");
  } else if (fmt.sign == u' ') {
    sign = QStringLiteral(" ");
  }
  const QString body = std::isinf(value) ? QStringLiteral("inf") : digits_of(std::fabs(value), fmt);
  // With "08.2f", -3.14159 has sign "-", body "3.14" and 3 places to fill. The = alignment puts
  // them after the sign: -0003.14.
  const qsizetype pad = std::max<qsizetype>(0, fmt.width - sign.size() - body.size());
  const QString fill(pad, fmt.fill);
  const QChar align = fmt.align.isNull() ? QChar(u'>') : fmt.align;
  switch (align.unicode()) {
    case '<': return sign + body + fill;
    case '^': {
      const qsizetype left = pad / 2;
      return QString(left, fmt.fill) + sign + body + QString(pad - left, fmt.fill);
    }
    case '=': return sign + fill + body;
    default: return fill + sign + body;
  }
}

}  // namespace

QString format_value(const QString& format, double value) {
  const qsizetype open = format.indexOf(u'{');
  const qsizetype close = open < 0 ? -1 : format.indexOf(u'}', open);
  // Without a complete field the value is appended to the text.
  if (open < 0 || close < 0) return format + QString::number(value, 'g', 12);
  const QString field = format.mid(open + 1, close - open - 1);
  const qsizetype colon = field.indexOf(u':');
  // A name before the colon is ignored. Only the first field is replaced: "CPU {:.1f} %" with
  // 12.345 gives "CPU 12.3 %".
  const QString field_format = colon < 0 ? QString() : field.mid(colon + 1);
  const std::optional<FieldFormat> fmt = parse_field_format(field_format);
  const QString formatted = fmt ? format_field(*fmt, value) : QString::number(value, 'g', 12);
  return format.left(open) + formatted + format.mid(close + 1);
}

}  // namespace corvexa::playback
