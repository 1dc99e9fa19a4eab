#pragma once
// A "mailtos://user:password@domain?key=value&…" destination read into what
// the SMTP conversation needs: server, port, TLS mode, login, sender and
// recipients.

#include <QString>
#include <QStringList>
#include <optional>

namespace corvexa::notify {

enum class MailTls {
  StartTls,  // plain connection upgraded before login (submission port 587)
  Implicit,  // TLS from the first byte (port 465)
};

struct MailDestination {
  QString server;  // `smtp`, or "smtp." + domain
  int port = 587;  // `port`, or 465 for mode "ssl", else 587
  MailTls tls = MailTls::StartTls;
  QString user;  // login name, percent-decoded
  QString password;
  QString domain;
  QString from;         // `from` (or `from_ch`), else user@domain
  QString sender_name;  // `name`
  QStringList to;       // `to`, else the sender itself
  QStringList cc;
  QStringList bcc;

  QStringList all_recipients() const { return to + cc + bcc; }
};

struct MailDestinationParse {
  std::optional<MailDestination> destination;
  QString error;  // why the URL was refused; names no secret
};

MailDestinationParse parse_mail_destination(const QString& url);

}  // namespace corvexa::notify
