#include "notify/notification_sender.h"

#include "notify/chat_post.h"
#include "notify/mail_destination.h"
#include "notify/mail_message.h"
#include "notify/notify_logging.h"
#include "notify/secret_redaction.h"
#include "notify/smtp_sender.h"

namespace corvexa::notify {
namespace {

// Idle connections kept for a channel's next post (several Teams webhooks
// on one host, Telegram chats).
constexpr int MAX_IDLE_CONNECTIONS = 4;

Delivery refused_destination(const QString& url, const QString& reason) {
  return Delivery{masked_destination(url), false, reason};
}

}  // namespace

NotificationSender::NotificationSender(NotifySettings settings)
    : settings_(std::move(settings)), pool_(MAX_IDLE_CONNECTIONS) {}

SendReport NotificationSender::send(ChannelKind kind, const QStringList& destinations,
                                    const QString& title, const QString& body) {
  SendReport report;
  qCInfo(LOG_NOTIFY).noquote() << "sending" << channel_kind_name(kind) << "notification"
                               << QStringLiteral("\"%1\"").arg(title) << "to" << destinations.size()
                               << "destination(s)";
  for (const QString& url : destinations) {
    const QList<Delivery> deliveries = kind == ChannelKind::Email
                                           ? send_mail(url, title, body)
                                           : send_chat(kind, url, title, body);
    for (const Delivery& delivery : deliveries) log_outcome(delivery);
    report.deliveries << deliveries;
  }
  if (destinations.isEmpty()) qCWarning(LOG_NOTIFY) << "no destination to send to";
  return report;
}

QList<Delivery> NotificationSender::send_mail(const QString& url, const QString& title,
                                              const QString& body) const {
  const MailDestinationParse parse = parse_mail_destination(url);
  if (!parse.destination) return {refused_destination(url, parse.error)};
  const MailDestination& mail = *parse.destination;
  qCInfo(LOG_NOTIFY).noquote() << "mail to" << mail.all_recipients().join(QStringLiteral(", "))
                               << "via" << QStringLiteral("%1:%2").arg(mail.server).arg(mail.port)
                               << (mail.tls == MailTls::Implicit ? "with TLS"
                                   : settings_.mail.require_tls  ? "with STARTTLS"
                                                                 : "without TLS");
  const SmtpSender sender(settings_.mail, settings_.smtp_connect_timeout, settings_.smtp_timeout);
  return {sender.send(mail, compose_mail_message(mail, title, body))};
}

QList<Delivery> NotificationSender::send_chat(ChannelKind kind, const QString& url,
                                              const QString& title, const QString& body) {
  const ChatPosts built = build_chat_posts(kind, url, title, body, settings_);
  if (!built.error.isEmpty()) return {refused_destination(url, built.error)};
  QList<Delivery> deliveries;
  for (const ChatPost& post : built.posts) {
    qCDebug(LOG_NOTIFY).noquote() << "POST" << redact(post.request.url, post.secrets);
    const http::Response response = pool_.perform(post.request);
    if (response.transferred())
      qCDebug(LOG_NOTIFY).noquote()
          << "answer" << response.status << QString::fromUtf8(response.reason);
    const QString reason = chat_failure_reason(kind, post, response);
    deliveries << Delivery{post.destination, reason.isEmpty(), reason};
  }
  return deliveries;
}

void NotificationSender::log_outcome(const Delivery& delivery) {
  if (delivery.delivered) {
    qCInfo(LOG_NOTIFY).noquote() << "delivered to" << delivery.destination;
  } else {
    qCWarning(LOG_NOTIFY).noquote()
        << "not delivered to" << delivery.destination << "-" << delivery.reason;
  }
}

}  // namespace corvexa::notify
