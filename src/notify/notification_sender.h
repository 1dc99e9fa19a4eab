#pragma once
// Sends a notification's title and body to every destination of one channel
// (mailtos://, slack://, tgram:// URLs, Discord and Teams webhook URLs) and
// reports each delivery; every step is logged to LOG_NOTIFY, secrets masked.
//
// Threads: send() blocks and may run on any thread, several at once; the
// only shared state is the connection pool, which guards itself.

#include <QString>
#include <QStringList>

#include "http/http_connection_pool.h"
#include "notify/channel_kind.h"
#include "notify/delivery.h"
#include "notify/notify_settings.h"

namespace corvexa::notify {

class NotificationSender {
public:
  explicit NotificationSender(NotifySettings settings = {});

  // A destination that cannot be read fails with its reason and makes no
  // request; the others are still sent.
  SendReport send(ChannelKind kind, const QStringList& destinations, const QString& title,
                  const QString& body);

  const NotifySettings& settings() const { return settings_; }

private:
  QList<Delivery> send_mail(const QString& url, const QString& title, const QString& body) const;
  QList<Delivery> send_chat(ChannelKind kind, const QString& url, const QString& title,
                            const QString& body);
  static void log_outcome(const Delivery& delivery);

  NotifySettings settings_;
  http::ConnectionPool pool_;
};

}  // namespace corvexa::notify
