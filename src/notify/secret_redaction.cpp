#include "notify/secret_redaction.h"

#include <QRegularExpression>
#include <QUrl>

namespace corvexa::notify {
namespace {

const QString mask = QString::fromLatin1(MASK);

// "scheme://SECRET/rest" -> "scheme://****/rest".
QString mask_first_segment(const QString& scheme_part, const QString& rest) {
  const qsizetype slash = rest.indexOf(u'/');
  return scheme_part + mask + (slash < 0 ? QString() : rest.mid(slash));
}

// "slack://TOKEN/#a/#b" -> "slack://****/#a/#b"; an "A/B/C" webhook token is
// masked whole.
QString masked_slack(const QString& scheme_part, const QString& rest) {
  QStringList shown = {mask};
  for (const QString& segment : rest.split(u'/', Qt::SkipEmptyParts)) {
    if (segment.startsWith(u'#')) shown << segment;
  }
  return scheme_part + shown.join(u'/');
}

// "mailtos://user:password@domain?…" -> "mailtos://user:****@domain"; the
// query holds addresses only, but the tester appends every key as typed.
QString masked_mail(const QString& scheme_part, const QString& rest) {
  const QString authority = rest.section(u'?', 0, 0);
  const qsizetype at = authority.lastIndexOf(u'@');
  if (at < 0) return scheme_part + mask;
  const QString user_info = authority.left(at);
  const qsizetype colon = user_info.indexOf(u':');
  const QString user = colon < 0 ? user_info : user_info.left(colon);
  return scheme_part + user + u':' + mask + authority.mid(at);
}

QString masked_web_url(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty())
    return parsed.scheme() + QStringLiteral("://") + mask;
  static const QRegularExpression discord_hook(QStringLiteral("^(/api/webhooks/[^/]+/).+$"));
  const QString origin = parsed
                             .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                       QUrl::RemoveUserInfo)
                             .toString();
  const auto hook = discord_hook.match(parsed.path());
  if (hook.hasMatch()) return origin + hook.captured(1) + mask;
  if (parsed.path().isEmpty() || parsed.path() == QStringLiteral("/")) return origin;
  return origin + u'/' + mask;
}

}  // namespace

QString masked_destination(const QString& url) {
  const qsizetype scheme_end = url.indexOf(QStringLiteral("://"));
  if (scheme_end < 0) return mask;
  const QString scheme = url.left(scheme_end).toLower();
  const QString scheme_part = url.left(scheme_end + 3);
  const QString rest = url.mid(scheme_end + 3);
  if (scheme == QStringLiteral("mailtos") || scheme == QStringLiteral("mailto"))
    return masked_mail(scheme_part, rest);
  if (scheme == QStringLiteral("slack")) return masked_slack(scheme_part, rest);
  if (scheme == QStringLiteral("tgram")) return mask_first_segment(scheme_part, rest);
  if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"))
    return masked_web_url(url);
  return scheme_part + mask;
}

QString redact(QString text, const QStringList& secrets) {
  for (const QString& secret : secrets) {
    if (!secret.isEmpty()) text.replace(secret, mask);
  }
  return text;
}

}  // namespace corvexa::notify
