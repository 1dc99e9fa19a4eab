/*
 * Decodes with Qt but scans UTF-8 bytes itself, because the decoder tells that something was wrong
 * and not where. The scan walks sequence by sequence, and the offset it stops at becomes the line
 * and byte in the error message.
 */
#include "config/config_text_decoding.h"

#include <QStringDecoder>

#include "config/config_error.h"

namespace corvexa::config {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed sequence starting at `at`, or 0.
int sequence_length(const QByteArray& bytes, qsizetype at) {
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 are missing from the ranges because they could start nothing but overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the file is malformed; the test also keeps the reads below in
  // bounds.
  if (at + length > bytes.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (int i = 2; i < length; ++i)
    if (!is_continuation(byte(at + i))) return 0;
  return length;
}

bool is_utf8_name(const QString& encoding) {
  // "UTF-8", "utf_8" and "utf8" all fold to "utf8".
  const QString folded = encoding.toLower().remove(QLatin1Char('-')).remove(QLatin1Char('_'));
  return folded == QLatin1String("utf8");
}

}  // namespace

qsizetype first_invalid_utf8(const QByteArray& bytes) {
  for (qsizetype at = 0; at < bytes.size();) {
    const int length = sequence_length(bytes, at);
    if (length == 0) return at;
    at += length;
  }
  return -1;
}

QString decode_config_text(const QByteArray& bytes, const QString& encoding,
                           const QString& source) {
  QStringDecoder decoder(encoding.toUtf8().constData());
  // Has to be worked out before the next line replaces an invalid decoder with a valid one.
  const bool utf8 = !decoder.isValid() || is_utf8_name(encoding);
  if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
  QString text = decoder.decode(bytes);
  qsizetype bad = utf8 ? first_invalid_utf8(bytes) : -1;
  if (bad < 0 && !decoder.hasError()) return text;
  const QString name = utf8 ? QStringLiteral("UTF-8") : encoding;
  QString where = QStringLiteral("'%1'").arg(source);
  if (bad >= 0) {
    const qsizetype line = bytes.left(bad).count('\n') + 1;
    where += QStringLiteral(" line %1: byte 0x%2 at offset %3")
                 .arg(line)
                 .arg(static_cast<unsigned char>(bytes.at(bad)), 2, 16, QLatin1Char('0'))
                 .arg(bad);
  }
  throw ConfigError(ConfigError::Kind::Encoding,
                    where + QStringLiteral(": the file is not %1 text").arg(name));
}

}  // namespace corvexa::config
