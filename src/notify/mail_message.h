#pragma once
// The RFC 5322 text of a plain-text notification mail: headers (Date,
// Message-ID, MIME-Version, Content-Type, an RFC 2047 Subject when it is not
// ASCII) and the body, with CRLF line ends. Bcc recipients get no header.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "notify/mail_destination.h"

namespace corvexa::notify {

QByteArray compose_mail_message(const MailDestination& mail, const QString& title,
                                const QString& body,
                                const QDateTime& now = QDateTime::currentDateTime());

// The header value as ASCII: as it stands when it is printable ASCII, else as
// RFC 2047 "=?UTF-8?B?…?=" words of at most 75 characters, folded.
QByteArray encoded_header_text(const QString& text);

}  // namespace corvexa::notify
