/*
 * Turns the key/value items of one channel section into what a test send needs.
 * build_channel_destinations() first gathers the secrets, then picks a builder by section name or
 * type key. The builder fills either kind and destinations, or the SMS request; when nothing can
 * be built, error is set and the other two stay empty. The helpers at the top read items by key
 * and treat a missing key as empty text, except where the mail builder asks for presence.
 */
#include "eventbus/channels/channel_destinations.h"

#include "eventbus/channels/channel_types.h"

namespace corvexa::eventbus {
namespace {

using notify::ChannelKind;

// Returns the first match in section order. A key that is present with an empty value gives an
// empty string, not nullopt; build_mail() relies on that difference.
std::optional<QString> value_of(const ChannelItems& items, const QString& key) {
  for (const auto& [item_key, value] : items)
    if (item_key == key) return value;
  return std::nullopt;
}

QString text_of(const ChannelItems& items, const QString& key) {
  return value_of(items, key).value_or(QString());
}

// "a,,b" gives a and b; blanks around an entry are kept.
QStringList entries_of(const ChannelItems& items, const QString& key) {
  return text_of(items, key).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void build_mail(const ChannelItems& items, ChannelDestinations& built) {
  static const QStringList LOGIN_KEYS{"user", "password", "domain"};
  // Only presence is tested here. The first missing key ends the build, with kind and destinations
  // still unset.
  for (const QString& key : LOGIN_KEYS) {
    if (!value_of(items, key)) {
      built.error = QStringLiteral("The e-mail channel has no \"%1\"").arg(key);
      return;
    }
  }
  // The three-argument arg() replaces all markers in one pass, so a "%1" inside a password is not
  // taken for a marker.
  QString url =
      QStringLiteral("mailtos://%1:%2@%3?format=text")
          .arg(text_of(items, "user"), text_of(items, "password"), text_of(items, "domain"));
  // Every other non-empty item becomes a URL parameter in section order, inherited ones included:
  // an item port=25 appends "&port=25". The login keys are already in the URL, and the routing key
  // is left out.
  for (const auto& [key, value] : items) {
    if (value.isEmpty() || LOGIN_KEYS.contains(key) || key == QLatin1String(CHANNEL_ROUTING_KEY))
      continue;
    url += QStringLiteral("&%1=%2").arg(key, value);
  }
  built.kind = ChannelKind::Email;
  built.destinations << url;
}

void build_slack(const ChannelItems& items, ChannelDestinations& built) {
  QString url = QStringLiteral("slack://") + text_of(items, "token");
  for (const QString& channel : entries_of(items, "channels"))
    url += QStringLiteral("/#") + channel;
  built.kind = ChannelKind::Slack;
  built.destinations << url;
}

void build_telegram(const ChannelItems& items, ChannelDestinations& built) {
  QString url = QStringLiteral("tgram://") + text_of(items, "bot_token");
  for (const QString& chat : entries_of(items, "chat_id")) url += QLatin1Char('/') + chat;
  built.kind = ChannelKind::Telegram;
  built.destinations << url;
}

void build_sms(const ChannelItems& items, const QString& message, ChannelDestinations& built) {
  built.sms = notify::SmsMessage{text_of(items, "host"), text_of(items, "sender_address"),
                                 text_of(items, "receiver_address"), message};
}

}  // namespace

ChannelDestinations build_channel_destinations(const QString& section, const ChannelItems& items,
                                               const QString& message) {
  ChannelDestinations built;
  const QString type = section_type_key(section);
  // Done before any builder runs, so the secrets are there to mask even when the result is an
  // error. Empty values are skipped, as there is nothing to mask.
  for (const QString& key :
       {QStringLiteral("password"), QStringLiteral("token"), QStringLiteral("bot_token")}) {
    const QString secret = text_of(items, key);
    if (!secret.isEmpty()) built.secrets << secret;
  }
  // Tested on the section name itself, ahead of the type key, so any section starting with "email"
  // is built as mail.
  if (section.startsWith(QLatin1String("email"))) {
    build_mail(items, built);
  } else if (type == QLatin1String("slack")) {
    build_slack(items, built);
  } else if (type == QLatin1String("discord") || type == QLatin1String("msteams") ||
             type == QLatin1String("ms_teams")) {
    built.kind = type == QLatin1String("discord") ? ChannelKind::Discord : ChannelKind::Teams;
    built.destinations = entries_of(items, "webhook");
    // A webhook URL is its own credential: whoever has it can post.
    built.secrets << built.destinations;
  } else if (type == QLatin1String("telegram")) {
    build_telegram(items, built);
  } else if (type == QLatin1String("OrangeSMS")) {
    build_sms(items, message, built);
  } else {
    built.error = QStringLiteral("The channel type \"%1\" cannot be tested").arg(type);
  }
  return built;
}

}  // namespace corvexa::eventbus
