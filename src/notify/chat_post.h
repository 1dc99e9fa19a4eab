#pragma once
// The HTTP posts that carry a notification to Slack, Discord, Teams or
// Telegram, built from one destination URL (one post per Slack channel or
// Telegram chat), and how each service's answer says it refused one.

#include <QList>
#include <QString>
#include <QStringList>

#include "http/http_request.h"
#include "notify/channel_kind.h"
#include "notify/notify_settings.h"

namespace corvexa::notify {

struct ChatPost {
  QString destination;  // masked, for logs and reports
  http::Request request;
  QStringList secrets;  // to mask in whatever the transfer reports
};

struct ChatPosts {
  QList<ChatPost> posts;
  QString error;  // the URL was refused: no post is made
};

// kind must not be Email.
ChatPosts build_chat_posts(ChannelKind kind, const QString& url, const QString& title,
                           const QString& body, const NotifySettings& settings);

// Why the service did not take the post; empty when it did.
QString chat_failure_reason(ChannelKind kind, const ChatPost& post, const http::Response& response);

}  // namespace corvexa::notify
