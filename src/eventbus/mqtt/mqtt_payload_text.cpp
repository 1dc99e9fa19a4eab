/*
 * Turns raw payload bytes into display text in two independent ways. escaped_payload_line() walks
 * the bytes up to its limit, copies printable ASCII and the sequences that utf8_sequence_length()
 * accepts, and escapes the rest one byte at a time. payload_as_indented_json() lets Qt parse the
 * bytes and write them out again, then narrows the indentation.
 */
#include "eventbus/mqtt/mqtt_payload_text.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

namespace corvexa::eventbus {

namespace {

constexpr int JSON_INDENT = 3;
constexpr int QT_JSON_INDENT = 4;  // what QJsonDocument::Indented writes

// Length of the well-formed UTF-8 sequence at bytes[at], 0 when there is none
// (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
qsizetype utf8_sequence_length(const QByteArray& bytes, qsizetype at, qsizetype end) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  qsizetype length = 0;
  char32_t code = 0;
  // C0 and C1 could only start overlong forms, so they are left out here and length 2 needs no
  // overlong test below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // The end is the caller's display limit, so a character cut by that limit counts as malformed
  // and its bytes are escaped.
  if (at + length > end) return 0;
  for (qsizetype i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    code = (code << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // The lead byte alone does not bound the code: F4 90 80 80 gives 0x110000.
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

void append_escaped_byte(QByteArray& out, unsigned char byte) {
  switch (byte) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\\': out += "\\\\"; return;
    default: break;
  }
  static const char HEX[] = "0123456789abcdef";
  out += "\\x";
  out += HEX[byte >> 4];
  out += HEX[byte & 0x0F];
}

}  // namespace

QString escaped_payload_line(const QByteArray& payload, qsizetype total_size, qsizetype max_bytes) {
  const qsizetype end = std::min(payload.size(), max_bytes);
  QByteArray out;
  out.reserve(end + 16);
  qsizetype at = 0;
  while (at < end) {
    const auto byte = static_cast<unsigned char>(payload[at]);
    // The backslash is escaped too, so a real line break cannot be confused with a payload holding
    // a backslash and an n.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    const qsizetype sequence = byte >= 0x80 ? utf8_sequence_length(payload, at, end) : 0;
    if (sequence > 0) {
      out.append(payload.constData() + at, sequence);
      at += sequence;
      continue;
    }
    append_escaped_byte(out, byte);
    ++at;
  }
  QString line = QString::fromUtf8(out);
  // With 65536 bytes kept of 1000000 and a limit of 300, the line shows 300 bytes and names
  // 1000000.
  if (std::max(total_size, payload.size()) > end)
    line += QStringLiteral("… (%1 bytes)").arg(std::max(total_size, payload.size()));
  return line;
}

std::optional<QString> payload_as_indented_json(const QByteArray& payload) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
  if (error.error != QJsonParseError::NoError || document.isNull()) return std::nullopt;
  // Qt indents by four; strings never hold a raw line break in JSON text, so
  // every line's leading blanks are indentation and can be rescaled.
  const QStringList lines = QString::fromUtf8(document.toJson(QJsonDocument::Indented)).split('\n');
  QStringList indented;
  indented.reserve(lines.size());
  for (const QString& line : lines) {
    qsizetype blanks = 0;
    while (blanks < line.size() && line[blanks] == ' ') ++blanks;
    // Eight blanks are two levels and become six.
    const qsizetype levels = blanks / QT_JSON_INDENT;
    indented << QString(levels * JSON_INDENT, ' ') + line.mid(levels * QT_JSON_INDENT);
  }
  while (!indented.isEmpty() && indented.last().isEmpty()) indented.removeLast();
  return indented.join('\n');
}

}  // namespace corvexa::eventbus
