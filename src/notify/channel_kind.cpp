/*
 * Maps the type keys of channels to kinds, and kinds to names for people to read. The two are not
 * inverses: "msteams" gives Teams, whose name "Teams" is no type key.
 */
#include "notify/channel_kind.h"

namespace corvexa::notify {

// Keys must match exactly, including case; callers have to handle the empty result.
std::optional<ChannelKind> channel_kind_for_type(const QString& type_key) {
  if (type_key == QStringLiteral("email")) return ChannelKind::Email;
  if (type_key == QStringLiteral("slack")) return ChannelKind::Slack;
  if (type_key == QStringLiteral("discord")) return ChannelKind::Discord;
  if (type_key == QStringLiteral("msteams") || type_key == QStringLiteral("ms_teams"))
    return ChannelKind::Teams;
  if (type_key == QStringLiteral("telegram")) return ChannelKind::Telegram;
  return std::nullopt;
}

QString channel_kind_name(ChannelKind kind) {
  switch (kind) {
    case ChannelKind::Email: return QStringLiteral("e-mail");
    case ChannelKind::Slack: return QStringLiteral("Slack");
    case ChannelKind::Discord: return QStringLiteral("Discord");
    case ChannelKind::Teams: return QStringLiteral("Teams");
    case ChannelKind::Telegram: return QStringLiteral("Telegram");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

}  // namespace corvexa::notify
