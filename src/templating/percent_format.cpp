/*
 * Formats values in the way of Python's `%` operator. run() copies the plain text and, at each
 * percent sign, has read_conversion() parse flags, width, precision and type, then passes the next
 * value to convert(), which picks a text routine by type. Two cursors advance together, at_
 * through the format and next_ through the values, so the order of the reads decides which value
 * goes where. Running out of values or leaving some over normally raises a TypeError.
 */
#include "templating/percent_format.h"

#include <cmath>

#include "templating/template_error.h"

namespace corvexa::templating {
namespace {

TemplateError value_error(const QString& message) { return TemplateError("ValueError", message); }

}  // namespace

// Only a tuple is spread over the conversions; any other value, a list included, is a single
// argument, so `"%s" % [1, 2]` gives "[1, 2]".
PercentFormat::PercentFormat(const QString& format, const Value& values) : format_(format) {
  if (values.is_tuple())
    values_ = values.as_tuple();
  else
    values_.push_back(values);
}

QString PercentFormat::apply(const QString& format, const Value& values) {
  return PercentFormat(format, values).run();
}

QString PercentFormat::run() {
  QString out;
  out.reserve(format_.size() + 16);
  while (at_ < format_.size()) {
    const qsizetype percent = format_.indexOf('%', at_);
    if (percent < 0) {
      out += QStringView(format_).mid(at_);
      break;
    }
    out += QStringView(format_).mid(at_, percent - at_);
    at_ = int(percent) + 1;
    Conversion conversion;
    // Must run before next_value() below, because a `*` takes its number from the same values:
    // `"%*d" % (5, 42)` reads 5 as the width, then 42 as the number. `%%` takes no value of its
    // own.
    read_conversion(conversion);
    out += conversion.type == '%' ? QString('%') : convert(conversion, next_value());
  }
  if (next_ < values_.size() && !(values_.size() == 1 && values_[0].is_object()))
    throw TemplateError("TypeError", "not all arguments converted during string formatting");
  return out;
}

// Reads the parts in their fixed order, leaving at_ just behind the type character. Flags may come
// in any order and may repeat.
void PercentFormat::read_conversion(Conversion& conversion) {
  for (; at_ < format_.size(); ++at_) {
    const QChar c = format_[at_];
    if (c == '-')
      conversion.left = true;
    else if (c == '+')
      conversion.plus = true;
    else if (c == ' ')
      conversion.space = true;
    else if (c == '0')
      conversion.zero = true;
    else if (c == '#')
      conversion.alternate = true;
    else
      break;
  }
  conversion.width = read_number_or_star();
  if (conversion.width < -1) {  // a negative width from '*' means left-justified
    conversion.left = true;
    conversion.width = -conversion.width;
  }
  if (at_ < format_.size() && format_[at_] == '.') {
    ++at_;
    // A point without digits yields -1 from the reader and is raised to 0, so `%.f` means `%.0f`.
    // Without a point, precision stays -1 and each type applies its own default.
    conversion.precision = std::max(0, read_number_or_star());
  }
  while (at_ < format_.size() && QStringView(u"hlL").contains(format_[at_])) ++at_;
  if (at_ >= format_.size()) throw value_error("incomplete format");
  // The letters h, l and L before the type have been skipped and have no effect, so `%ld` is the
  // same as `%d`.
  conversion.type = format_[at_];
  if (!QStringView(u"srdiuxXoeEfFgGc%a").contains(conversion.type))
    throw value_error(QString("unsupported format character '%1' (0x%2) at index %3")
                          .arg(conversion.type)
                          .arg(conversion.type.unicode(), 0, 16)
                          .arg(at_));
  // Advanced only now, because the error above reports the index of the type character: `%y` fails
  // at index 1.
  ++at_;
}

int PercentFormat::read_number_or_star() {
  if (at_ < format_.size() && format_[at_] == '*') {
    ++at_;
    const Value& value = next_value();
    if (!value.is_int()) throw TemplateError("TypeError", "* wants int");
    return int(value.as_int());
  }
  // -1 means that no digit was found, which differs from an explicit 0. The first digit lifts it
  // to 0 before adding: "12" runs through -1, 1 and 12.
  int number = -1;
  while (at_ < format_.size() && format_[at_].isDigit())
    number = std::max(number, 0) * 10 + format_[at_++].digitValue();
  return number;
}

const Value& PercentFormat::next_value() {
  if (next_ >= values_.size())
    throw TemplateError("TypeError", "not enough arguments for format string");
  return values_[next_++];
}

QString PercentFormat::convert(const Conversion& conversion, const Value& value) const {
  switch (conversion.type.unicode()) {
    case 's':
    case 'r':
    case 'a': {
      QString text = conversion.type == 's' ? value.str() : value.repr();
      // Precision cuts the text before the width pads it: `"%5.2s" % "abc"` gives three spaces and
      // "ab". The zero flag is cleared below because text is padded with spaces.
      if (conversion.precision >= 0) text.truncate(conversion.precision);
      Conversion plain = conversion;
      plain.zero = false;
      return pad(plain, {}, text);
    }
    case 'c':
      // Keeps only the left flag and the width, so sign, zero and precision have no effect on a
      // character.
      return pad(Conversion{conversion.left, false, false, false, false, conversion.width, -1, 'c'},
                 {}, char_text(value));
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G': return float_text(conversion, value);
    // Receives d, i, u, x, X and o: read_conversion() refuses unknown types and run() handles `%%`
    // itself.
    default: return integer_text(conversion, value);
  }
}

// Width padding around sign, prefix and digits as Python lays them out:
// zeros go between the sign and the digits, spaces outside.
QString PercentFormat::pad(const Conversion& conversion, const QString& sign, const QString& body) {
  // An absent width is -1 and never pads. For sign "-", body "42" and width 6, the left flag gives
  // "-42" and three spaces, zero gives "-00042", and neither gives three spaces and "-42". Left is
  // tested first, so it overrides zero.
  const qsizetype missing = conversion.width - sign.size() - body.size();
  if (missing <= 0) return sign + body;
  if (conversion.left) return sign + body + QString(missing, ' ');
  if (conversion.zero) return sign + QString(missing, '0') + body;
  return QString(missing, ' ') + sign + body;
}

QString PercentFormat::integer_text(const Conversion& conversion, const Value& value) {
  const bool decimal = QStringView(u"diu").contains(conversion.type);
  qint64 number = 0;
  if (value.is_int()) {
    number = value.as_int();
  } else if (value.is_float() && decimal) {
    const double real = value.as_double();
    // NaN and infinity have no integer value to cast to, so both are refused before the
    // truncation, which drops the fraction towards zero: -3.7 becomes -3.
    if (std::isnan(real)) throw value_error("cannot convert float NaN to integer");
    if (std::isinf(real))
      throw TemplateError("OverflowError", "cannot convert float infinity to integer");
    number = qint64(std::trunc(real));
  } else {
    throw TemplateError("TypeError",
                        QString("%") + conversion.type +
                            QString(" format: %1 is required, not %2")
                                .arg(decimal ? "a real number" : "an integer", value.type_name()));
  }
  const int base = decimal ? 10 : (conversion.type == 'o' ? 8 : 16);
  // Negating as unsigned also covers the lowest qint64, whose magnitude does not fit a qint64.
  // Digits carry no sign, so -255 in `%x` becomes "-ff" and not a two's complement pattern.
  const quint64 magnitude = number < 0 ? quint64(0) - quint64(number) : quint64(number);
  QString digits = QString::number(magnitude, base);
  if (conversion.type == 'X') digits = digits.toUpper();
  if (conversion.precision > digits.size())
    digits = QString(conversion.precision - digits.size(), '0') + digits;
  QString sign = number < 0 ? "-" : conversion.plus ? "+" : conversion.space ? " " : "";
  // The prefix joins the sign so that pad() puts zeros behind it: `"%#06x" % 255` gives "0x00ff".
  if (conversion.alternate && !decimal)
    sign += conversion.type == 'o' ? "0o" : conversion.type == 'x' ? "0x" : "0X";
  return pad(conversion, sign, digits);
}

QString PercentFormat::float_text(const Conversion& conversion, const Value& value) {
  if (!value.is_number())
    throw TemplateError("TypeError", QString("must be real number, not %1").arg(value.type_name()));
  // The C library's conversions match Python's for these types, flags
  // included, so only the format string is assembled here.
  std::string c_format = "%";
  if (conversion.left) c_format += '-';
  if (conversion.plus) c_format += '+';
  if (conversion.space) c_format += ' ';
  if (conversion.zero) c_format += '0';
  if (conversion.alternate) c_format += '#';
  if (conversion.width >= 0) c_format += std::to_string(conversion.width);
  // Precision is always written out, 6 when the format gave none. `%08.2f` is rebuilt unchanged
  // and turns -3.14159 into "-0003.14".
  c_format += '.' + std::to_string(conversion.precision >= 0 ? conversion.precision : 6);
  c_format += char(conversion.type.unicode());
  const double real = value.as_double();
  // The first call only measures the length, as width and precision leave it open. The buffer has
  // one byte more for the terminating null, which the resize then drops.
  const int size = std::snprintf(nullptr, 0, c_format.c_str(), real);
  std::string buffer(size_t(size) + 1, '\0');
  std::snprintf(buffer.data(), buffer.size(), c_format.c_str(), real);
  buffer.resize(size_t(size));
  return QString::fromStdString(buffer);
}

QString PercentFormat::char_text(const Value& value) {
  if (value.is_string() && value.as_string().size() == 1) return value.as_string();
  if (value.is_int() && value.as_int() >= 0 && value.as_int() <= 0x10ffff) {
    // The conversion from UCS-4 produces two UTF-16 units for a code above 0xffff, which a single
    // QChar could not hold.
    const char32_t code = char32_t(value.as_int());
    return QString::fromUcs4(&code, 1);
  }
  throw TemplateError("TypeError", "%c requires int or char");
}

}  // namespace corvexa::templating
