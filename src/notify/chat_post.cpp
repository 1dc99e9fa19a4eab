/*
 * Turns a destination URL and a message into ready HTTP requests, and later reads the response to
 * tell whether the service took the message. Slack and Telegram URLs hold a token followed by
 * targets and give one post per target; Discord and Teams URLs are themselves the address to post
 * to. A URL that fails a check yields an error and no posts. Each post carries a masked
 * destination and the secrets it was built from, and the failure texts use those secrets to mask
 * what the service or the transfer reported.
 */
#include "notify/chat_post.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include "notify/secret_redaction.h"

namespace corvexa::notify {
namespace {

constexpr qsizetype SHOWN_ANSWER_CHARS = 200;

// Lets the configured base be written with or without its last slash, as the callers append the
// method name directly.
QString with_trailing_slash(const QString& base) {
  return base.endsWith(u'/') ? base : base + u'/';
}

// Sets what all services share; a caller that needs more headers appends them to the result, as
// slack_posts does for its token.
http::Request json_post(const QString& url, const QJsonObject& body,
                        const NotifySettings& settings) {
  http::Request request;
  request.method = "POST";
  request.url = url;
  request.headers.append(
      qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
  request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
  request.timeouts = settings.http_timeouts;
  return request;
}

ChatPosts refused(const QString& why) { return {{}, why}; }

// "scheme://FIRST/second/third" -> its segments after the scheme, split on
// "/" by hand: Telegram tokens hold ":" and Slack channels "#", which a URL
// parser reads as a port and a fragment.
QStringList segments_after_scheme(const QString& url, const QString& scheme) {
  return url.mid(scheme.size()).split(u'/', Qt::SkipEmptyParts);
}

ChatPosts slack_posts(const QString& url, const QString& title, const QString& body,
                      const NotifySettings& settings) {
  static const QString scheme = QStringLiteral("slack://");
  if (!url.startsWith(scheme, Qt::CaseInsensitive))
    return refused(QStringLiteral("not a Slack destination (it must begin with slack://)"));
  QStringList token_parts;
  QStringList channels;
  for (const QString& segment : segments_after_scheme(url, scheme)) {
    if (segment.startsWith(u'#')) {
      // A lone "#" names no channel and is skipped.
      if (segment.size() > 1) channels << segment.mid(1);
    } else if (channels.isEmpty()) {
      token_parts << segment;
    } else {
      channels << segment;
    }
  }
  if (token_parts.isEmpty()) return refused(QStringLiteral("the Slack destination has no token"));
  // Webhook-style "A/B/C" tokens address an incoming webhook, not the Web API.
  if (token_parts.size() > 1)
    return refused(QStringLiteral("the Slack token must be one bot token (xoxb-…), not a path"));
  if (channels.isEmpty()) return refused(QStringLiteral("the Slack destination names no channel"));
  const QString token = token_parts.first();
  ChatPosts result;
  // Each channel gets a request of its own, so one can fail without hiding the outcome of the
  // others.
  for (const QString& channel : channels) {
    ChatPost post;
    post.destination = QStringLiteral("slack://%1/#%2").arg(MASK, channel);
    post.secrets = {token};
    // The asterisks are Slack's mark for bold, which sets the title off from the body on the next
    // line.
    QJsonObject message{{QStringLiteral("channel"), channel},
                        {QStringLiteral("text"), u'*' + title + QStringLiteral("*\n") + body}};
    post.request =
        json_post(with_trailing_slash(settings.slack_api_base) + QStringLiteral("chat.postMessage"),
                  message, settings);
    post.request.headers.append(
        qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + token.toUtf8())));
    result.posts << post;
  }
  return result;
}

// A whole number, negative ones included, is sent as a JSON number, and anything else, such as
// "@name", as text. The double holds whole numbers exactly up to 2^53.
QJsonValue telegram_chat_id(const QString& id) {
  bool numeric = false;
  const qint64 number = id.toLongLong(&numeric);
  return numeric ? QJsonValue(double(number)) : QJsonValue(id);
}

ChatPosts telegram_posts(const QString& url, const QString& title, const QString& body,
                         const NotifySettings& settings) {
  static const QString scheme = QStringLiteral("tgram://");
  if (!url.startsWith(scheme, Qt::CaseInsensitive))
    return refused(QStringLiteral("not a Telegram destination (it must begin with tgram://)"));
  QStringList segments = segments_after_scheme(url, scheme);
  if (segments.isEmpty())
    return refused(QStringLiteral("the Telegram destination has no bot token"));
  // Taking the token off the front leaves just the chats in the list.
  const QString token = segments.takeFirst();
  static const QRegularExpression bot_token(QStringLiteral("^\\d+:[A-Za-z0-9_-]+$"));
  // The token becomes part of the request's path, so its form is checked before a URL is built
  // from it.
  if (!bot_token.match(token).hasMatch())
    return refused(QStringLiteral("the Telegram bot token is not of the form <number>:<key>"));
  if (segments.isEmpty()) return refused(QStringLiteral("the Telegram destination names no chat"));
  ChatPosts result;
  for (const QString& chat : segments) {
    ChatPost post;
    post.destination = QStringLiteral("tgram://%1/%2").arg(MASK, chat);
    post.secrets = {token};
    const QJsonObject message{{QStringLiteral("chat_id"), telegram_chat_id(chat)},
                              {QStringLiteral("text"), title + u'\n' + body}};
    // The Telegram token travels in the URL and not in a header, so an error text that quotes the
    // URL would show it; post.secrets lets the failure texts mask it.
    post.request = json_post(with_trailing_slash(settings.telegram_api_base) +
                                 QStringLiteral("bot") + token + QStringLiteral("/sendMessage"),
                             message, settings);
    result.posts << post;
  }
  return result;
}

// A webhook URL is its own secret: whoever has it can post.
QString webhook_problem(const QUrl& parsed, const NotifySettings& settings) {
  if (!parsed.isValid() || parsed.host().isEmpty()) return QStringLiteral("is not a valid URL");
  const QString scheme = parsed.scheme().toLower();
  const bool plain_allowed = settings.allow_plain_http_webhooks && scheme == QStringLiteral("http");
  if (scheme != QStringLiteral("https") && !plain_allowed) return QStringLiteral("is not https");
  return {};
}

ChatPosts webhook_post(ChannelKind kind, const QString& url, const QJsonObject& message,
                       const NotifySettings& settings) {
  const QString name = channel_kind_name(kind);
  // Strict mode makes a malformed URL invalid, where the default mode would try to repair it and
  // might post somewhere else.
  const QUrl parsed(url.trimmed(), QUrl::StrictMode);
  if (const QString problem = webhook_problem(parsed, settings); !problem.isEmpty())
    return refused(
        QStringLiteral("the %1 webhook %2 %3").arg(name, masked_destination(url), problem));
  static const QRegularExpression discord_path(
      QStringLiteral("^/api/webhooks/\\d+/[A-Za-z0-9_-]+/?$"));
  // Only Discord has its path checked; a Teams webhook may have any path.
  if (kind == ChannelKind::Discord && !discord_path.match(parsed.path()).hasMatch())
    return refused(
        QStringLiteral("the Discord webhook %1 is not of the form …/api/webhooks/<id>/<token>")
            .arg(masked_destination(url)));
  ChatPost post;
  post.destination = masked_destination(url);
  // Both the path, without its leading slash, and the query are kept for masking, since either can
  // hold the part that grants access.
  post.secrets = {parsed.path().mid(1), parsed.query()};
  post.request = json_post(parsed.toString(QUrl::FullyEncoded), message, settings);
  return {{post}, {}};
}

QJsonObject discord_message(const QString& title, const QString& body) {
  return {{QStringLiteral("content"), title + u'\n' + body}};
}

QJsonObject teams_card(const QString& title, const QString& body) {
  return {{QStringLiteral("@type"), QStringLiteral("MessageCard")},
          {QStringLiteral("@context"), QStringLiteral("https://schema.org/extensions")},
          {QStringLiteral("title"), title},
          {QStringLiteral("text"), body}};
}

// A response without a reason phrase would leave a space at the end, as in "HTTP 502 ", which
// trimmed removes.
QString status_text(const http::Response& response) {
  return QStringLiteral("HTTP %1 %2")
      .arg(response.status)
      .arg(QString::fromUtf8(response.reason))
      .trimmed();
}

QString shown_answer(const ChatPost& post, const QByteArray& body) {
  // Line breaks and runs of spaces shrink to single spaces, so that a page of HTML still reads as
  // one line in a report.
  QString text = QString::fromUtf8(body).simplified();
  if (text.size() > SHOWN_ANSWER_CHARS) text = text.left(SHOWN_ANSWER_CHARS) + QStringLiteral("…");
  return redact(text, post.secrets);
}

// Slack and Telegram answer with {"ok": …}; Slack even a refusal with 200.
QString ok_flag_failure(const ChatPost& post, const http::Response& response,
                        const QString& service, const QString& reason_key) {
  // A body that is not a JSON object gives an empty object here. It has no "ok", so it reaches the
  // last return, which shows the raw answer.
  const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
  // Both must hold: the flag catches a refusal sent with 200, and the status catches an error
  // whose body claims success.
  if (answer.value(QStringLiteral("ok")).toBool() && response.status / 100 == 2) return {};
  if (answer.contains(QStringLiteral("ok"))) {
    // Going through a variant also makes text of a reason that is a number; a missing reason
    // becomes empty.
    const QString reason = answer.value(reason_key).toVariant().toString();
    // One arg call fills all places at once. Chained calls would take a "%3" inside the service's
    // own reason for a place to fill.
    return QStringLiteral("%1 refused the message: %2 (%3)")
        .arg(service, redact(reason, post.secrets), status_text(response));
  }
  return QStringLiteral("%1 answered %2: %3")
      .arg(service, status_text(response), shown_answer(post, response.body));
}

QString status_failure(const ChatPost& post, const http::Response& response,
                       const QString& service) {
  // Integer division accepts the whole 2xx range, so an answer of 204 without a body counts as
  // delivered.
  if (response.status / 100 == 2) return {};
  const QString answer = shown_answer(post, response.body);
  return QStringLiteral("%1 answered %2%3")
      .arg(service, status_text(response),
           answer.isEmpty() ? QString() : QStringLiteral(": ") + answer);
}

}  // namespace

ChatPosts build_chat_posts(ChannelKind kind, const QString& url, const QString& title,
                           const QString& body, const NotifySettings& settings) {
  switch (kind) {
    case ChannelKind::Slack: return slack_posts(url, title, body, settings);
    case ChannelKind::Telegram: return telegram_posts(url, title, body, settings);
    case ChannelKind::Discord:
      return webhook_post(kind, url, discord_message(title, body), settings);
    case ChannelKind::Teams: return webhook_post(kind, url, teams_card(title, body), settings);
    // Leaves the switch for the refusal below, so a mail channel passed here by mistake gets an
    // error instead of a request.
    case ChannelKind::Email: break;
  }
  return refused(QStringLiteral("e-mail is not sent over HTTP"));
}

QString chat_failure_reason(ChannelKind kind, const ChatPost& post,
                            const http::Response& response) {
  // Without a completed transfer there is no status or body to judge. The transport's error may
  // quote the URL, so it is masked as well.
  if (!response.transferred()) return redact(response.error, post.secrets);
  const QString service = channel_kind_name(kind);
  switch (kind) {
    case ChannelKind::Slack:
      // The services name their reason differently: Slack under "error", Telegram under
      // "description".
      return ok_flag_failure(post, response, service, QStringLiteral("error"));
    case ChannelKind::Telegram:
      return ok_flag_failure(post, response, service, QStringLiteral("description"));
    case ChannelKind::Discord:
    case ChannelKind::Teams:
    case ChannelKind::Email: break;
  }
  return status_failure(post, response, service);
}

}  // namespace corvexa::notify
