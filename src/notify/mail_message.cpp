#include "notify/mail_message.h"

#include <QLocale>
#include <QUuid>

namespace corvexa::notify {
namespace {

// 45 bytes of UTF-8 make 60 of base64; with "=?UTF-8?B?" and "?=" a word
// stays within the 75 characters RFC 2047 allows.
constexpr qsizetype ENCODED_WORD_BYTES = 45;

bool is_printable_ascii(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
  }
  return true;
}

// A title typed with line breaks must not start headers of its own.
QString single_line(const QString& text) {
  QString line = text;
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  line.replace(u'\r', u' ');
  line.replace(u'\n', u' ');
  return line;
}

// Splits UTF-8 into chunks that never cut a character in two.
QList<QByteArray> utf8_chunks(const QByteArray& utf8) {
  QList<QByteArray> chunks;
  qsizetype start = 0;
  while (start < utf8.size()) {
    qsizetype end = std::min(start + ENCODED_WORD_BYTES, utf8.size());
    while (end < utf8.size() && end > start && (uchar(utf8[end]) & 0xc0) == 0x80) --end;
    chunks << utf8.mid(start, end - start);
    start = end;
  }
  return chunks;
}

QByteArray rfc5322_date(const QDateTime& now) {
  const QLocale c = QLocale::c();
  const int offset_minutes = now.offsetFromUtc() / 60;
  const QString zone = QString(offset_minutes < 0 ? QChar(u'-') : QChar(u'+')) +
                       QStringLiteral("%1%2")
                           .arg(std::abs(offset_minutes) / 60, 2, 10, QChar(u'0'))
                           .arg(std::abs(offset_minutes) % 60, 2, 10, QChar(u'0'));
  return (c.toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) + u' ' + zone).toLatin1();
}

QByteArray mailbox(const QString& name, const QString& address) {
  if (name.isEmpty()) return address.toUtf8();
  QString quoted = single_line(name);
  if (!is_printable_ascii(quoted))
    return encoded_header_text(quoted) + " <" + address.toUtf8() + '>';
  quoted.replace(u'\\', QStringLiteral("\\\\"));
  quoted.replace(u'"', QStringLiteral("\\\""));
  return '"' + quoted.toUtf8() + "\" <" + address.toUtf8() + '>';
}

QByteArray address_header(const QStringList& addresses) {
  return addresses.join(QStringLiteral(", ")).toUtf8();
}

QByteArray crlf_lines(const QString& text) {
  QString normalised = text;
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalised.replace(u'\r', u'\n');
  normalised.replace(u'\n', QStringLiteral("\r\n"));
  return normalised.toUtf8();
}

// ASCII bodies go as they are; others in base64, so no server without
// 8BITMIME mangles them.
QByteArray body_part(const QString& body, QByteArray& transfer_encoding) {
  bool ascii = true;
  for (QChar c : body) ascii = ascii && c.unicode() < 0x80;
  if (ascii) {
    transfer_encoding = "7bit";
    return crlf_lines(body) + "\r\n";
  }
  transfer_encoding = "base64";
  const QByteArray encoded = crlf_lines(body).toBase64();
  QByteArray lines;
  for (qsizetype at = 0; at < encoded.size(); at += 76) lines += encoded.mid(at, 76) + "\r\n";
  return lines;
}

}  // namespace

QByteArray encoded_header_text(const QString& text) {
  if (is_printable_ascii(text)) return text.toLatin1();
  QByteArrayList words;
  for (const QByteArray& chunk : utf8_chunks(text.toUtf8()))
    words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
  return words.join("\r\n ");
}

QByteArray compose_mail_message(const MailDestination& mail, const QString& title,
                                const QString& body, const QDateTime& now) {
  QByteArray transfer_encoding;
  const QByteArray text = body_part(body, transfer_encoding);
  const QByteArray id = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
  QByteArray message;
  message += "Date: " + rfc5322_date(now) + "\r\n";
  message += "From: " + mailbox(mail.sender_name, mail.from) + "\r\n";
  message += "To: " + address_header(mail.to) + "\r\n";
  if (!mail.cc.isEmpty()) message += "Cc: " + address_header(mail.cc) + "\r\n";
  message += "Subject: " + encoded_header_text(single_line(title)) + "\r\n";
  message += "Message-ID: <" + id + '@' + mail.domain.toUtf8() + ">\r\n";
  message += "MIME-Version: 1.0\r\n";
  message += "Content-Type: text/plain; charset=utf-8\r\n";
  message += "Content-Transfer-Encoding: " + transfer_encoding + "\r\n";
  message += "\r\n";
  message += text;
  return message;
}

}  // namespace corvexa::notify
