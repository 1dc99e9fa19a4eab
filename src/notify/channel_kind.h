#pragma once
// The kinds of notification channel the sender serves, named by the channel
// type keys of the channel file.

#include <QString>
#include <optional>

namespace corvexa::notify {

enum class ChannelKind { Email, Slack, Discord, Teams, Telegram };

// "email", "slack", "discord", "msteams" (or "ms_teams"), "telegram"; none for
// other types (the SMS channel is sent by SmsSender).
std::optional<ChannelKind> channel_kind_for_type(const QString& type_key);

QString channel_kind_name(ChannelKind kind);

}  // namespace corvexa::notify
