#include "notify/mail_destination.h"

#include <QUrl>

#include "notify/notify_logging.h"

namespace corvexa::notify {
namespace {

// The keys the channel tester appends that say nothing about the mail.
const QStringList CHANNEL_ONLY_KEYS = {QStringLiteral("name_channel"), QStringLiteral("enabled"),
                                       QStringLiteral("routing")};

// Applied only to parts already split off, so an escaped separator such as "%3A" in a user name
// stays part of the name.
QString decoded(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

QStringList address_list(const QString& text) {
  QStringList addresses;
  for (const QString& entry : text.split(u',', Qt::SkipEmptyParts)) {
    const QString address = entry.trimmed();
    // Drops entries of spaces only, as a trailing ", " leaves behind.
    if (!address.isEmpty()) addresses << address;
  }
  return addresses;
}

MailDestinationParse refused(const QString& why) { return {std::nullopt, why}; }

// The query as typed into the channel: values are not escaped, so only "&"
// and the first "=" of each pair separate anything ("+" stays a plus, as
// addresses may hold one).
QList<QPair<QString, QString>> query_pairs(const QString& query) {
  QList<QPair<QString, QString>> pairs;
  for (const QString& pair : query.split(u'&', Qt::SkipEmptyParts)) {
    // Only the first "=" splits, so "name=a=b" gives the value "a=b". A pair without "=" gets an
    // empty value, which parse_mail_destination skips.
    const qsizetype equals = pair.indexOf(u'=');
    const QString key = (equals < 0 ? pair : pair.left(equals)).trimmed().toLower();
    const QString value = equals < 0 ? QString() : decoded(pair.mid(equals + 1)).trimmed();
    pairs.append({key, value});
  }
  return pairs;
}

// Reads one query key into the destination; false with `error` set when its
// value cannot be used.
bool apply_key(MailDestination& mail, const QString& key, const QString& value, QString& error,
               QString& mode) {
  if (key == QStringLiteral("smtp")) {
    mail.server = value;
  } else if (key == QStringLiteral("port")) {
    bool ok = false;
    const int port = value.toInt(&ok);
    // Port 0 and values above 65535 are refused along with text that is no number.
    if (!ok || port < 1 || port > 65535) {
      error = QStringLiteral("the smtp port \"%1\" is not a port number").arg(value);
      return false;
    }
    mail.port = port;
  } else if (key == QStringLiteral("from") || key == QStringLiteral("from_ch")) {
    mail.from = value;
  } else if (key == QStringLiteral("name")) {
    mail.sender_name = value;
  } else if (key == QStringLiteral("to")) {
    // The list is replaced, not extended: of two "to" keys the last one counts, as with the other
    // keys.
    mail.to = address_list(value);
  } else if (key == QStringLiteral("cc")) {
    mail.cc = address_list(value);
  } else if (key == QStringLiteral("bcc")) {
    mail.bcc = address_list(value);
  } else if (key == QStringLiteral("mode")) {
    // Only noted here; apply_mode judges it once all pairs are read, so the order of "mode" and
    // "port" in the URL does not matter.
    mode = value.toLower();
  } else if (key == QStringLiteral("format")) {
    if (value.compare(QStringLiteral("text"), Qt::CaseInsensitive) != 0)
      qCDebug(LOG_NOTIFY) << "mail format" << value << "is sent as plain text";
  } else if (!CHANNEL_ONLY_KEYS.contains(key)) {
    // An unknown key is logged and does not fail the parse, so a mistyped key leaves its field at
    // the default.
    qCDebug(LOG_NOTIFY) << "mail key" << key << "is not used";
  }
  return true;
}

// "ssl" (or "smtps") means TLS from the first byte, as on port 465; empty,
// "starttls" or "tls" the upgrade on the submission port.
bool apply_mode(MailDestination& mail, const QString& mode, bool port_given, QString& error) {
  if (mode == QStringLiteral("ssl") || mode == QStringLiteral("smtps")) {
    mail.tls = MailTls::Implicit;
    // A port from the query wins: "mode=ssl&port=2465" keeps 2465. The StartTls branch leaves the
    // port alone, so it stays at its initial value unless the query set it.
    if (!port_given) mail.port = 465;
  } else if (mode.isEmpty() || mode == QStringLiteral("starttls") ||
             mode == QStringLiteral("tls")) {
    mail.tls = MailTls::StartTls;
  } else {
    error = QStringLiteral("the mail mode \"%1\" is unknown (use ssl or starttls)").arg(mode);
    return false;
  }
  return true;
}

}  // namespace

MailDestinationParse parse_mail_destination(const QString& url) {
  static const QString scheme = QStringLiteral("mailtos://");
  if (!url.startsWith(scheme, Qt::CaseInsensitive))
    return refused(QStringLiteral("not a mail destination (it must begin with mailtos://)"));
  const QString rest = url.mid(scheme.size());
  // The first "?" starts the query, so one inside the password must be written as "%3F".
  const qsizetype query_start = rest.indexOf(u'?');
  const QString authority = query_start < 0 ? rest : rest.left(query_start);
  // The password may hold "@": the domain follows the last one.
  const qsizetype at = authority.lastIndexOf(u'@');
  if (at < 0) return refused(QStringLiteral("the mail destination has no user and domain"));
  const QString user_info = authority.left(at);
  // The first colon ends the user, so the password may hold more of them: "u:p:q" is the user "u"
  // with the password "p:q".
  const qsizetype colon = user_info.indexOf(u':');

  MailDestination mail;
  mail.user = decoded(colon < 0 ? user_info : user_info.left(colon));
  mail.password = colon < 0 ? QString() : decoded(user_info.mid(colon + 1));
  mail.domain = decoded(authority.mid(at + 1)).trimmed();
  if (mail.user.isEmpty()) return refused(QStringLiteral("the mail destination has no user"));
  if (mail.domain.isEmpty()) return refused(QStringLiteral("the mail destination has no domain"));

  QString error;
  QString mode;
  bool port_given = false;
  const QString query = query_start < 0 ? QString() : rest.mid(query_start + 1);
  for (const auto& [key, value] : query_pairs(query)) {
    // An empty value counts as not given, so "port=" keeps the default port and does not fail as a
    // bad number.
    if (value.isEmpty()) continue;
    if (!apply_key(mail, key, value, error, mode)) return refused(error);
    port_given = port_given || key == QStringLiteral("port");
  }
  if (!apply_mode(mail, mode, port_given, error)) return refused(error);

  // The defaults build on each other: the sender comes from the user and domain, and the recipient
  // from the sender, so "from" has to be settled before "to".
  if (mail.server.isEmpty()) mail.server = QStringLiteral("smtp.") + mail.domain;
  if (mail.from.isEmpty())
    mail.from = mail.user.contains(u'@') ? mail.user : mail.user + u'@' + mail.domain;
  // Without a usable recipient the mail goes to its own sender. This also covers "to=,", whose
  // list comes out empty.
  if (mail.to.isEmpty()) mail.to = {mail.from};
  return {mail, QString()};
}

}  // namespace corvexa::notify
