/*
 * Holds the table of channel types and their fields, and the rules for reading section names and
 * stored texts. Lookups start from a section's prefix: section_type_key cuts it out, and
 * find_channel_type or channel_fields looks it up, with upper and lower case kept apart. The
 * tables are static and built once, so pointers and references to a type stay valid, while field
 * lists are returned by value.
 */
#include "eventbus/channels/channel_types.h"

#include <QRegularExpression>

namespace corvexa::eventbus {
namespace {

const QList<ChannelField> EMAIL_FIELDS{
    {"user", "Username", false},
    {"password", "Password", true},
    {"domain", "Domain", false},
    {"to", "To email", false},
    {"port", "Smtp server port", false},
    {"smtp", "Smtp server", false},
    {"from", "From_ch", false},
    {"name", "Name", false},
    {"cc", "Cc", false},
    {"bcc", "Bcc", false},
    {"mode", "Mode", false},
};
// Must name each key of EMAIL_FIELDS, because shown_channel_fields drops a field whose key is not
// here. Only the order differs: smtp, for example, comes before port here and after it there.
const QStringList EMAIL_SHOWN_ORDER{"user", "password", "domain", "smtp", "port", "from",
                                    "to",   "name",     "cc",     "bcc",  "mode"};

}  // namespace

// The first entry doubles as the fallback of listed_channel_type, so moving email from the front
// changes how sections with an unknown prefix are listed.
const QList<ChannelType>& channel_types() {
  static const QList<ChannelType> types{
      {"email", "Email channel", "app/img/icons/mail.svg", false},
      {"slack", "Slack channel", "app/img/icons/slack.svg", false},
      {"discord", "Discord channel", "app/img/icons/discord.svg", false},
      {"msteams", "Microsoft teams channel", "app/img/icons/msteams.svg", false},
      {"telegram", "Telegram channel", "app/img/icons/telegram.svg", false},
      {"OrangeSMS", "Orange SMS sender channel", "app/img/icons/orange.svg", true},
  };
  return types;
}

QList<ChannelType> offered_channel_types(bool expert_mode) {
  QList<ChannelType> offered;
  for (const ChannelType& type : channel_types())
    if (expert_mode || !type.expert) offered << type;
  return offered;
}

const ChannelType* find_channel_type(const QString& key) {
  for (const ChannelType& type : channel_types())
    if (key == QLatin1String(type.key)) return &type;
  return nullptr;
}

// OrangeSMS_2 gives OrangeSMS; a name without an underscore comes back whole.
QString section_type_key(const QString& section) { return section.section(QLatin1Char('_'), 0, 0); }

const ChannelType& listed_channel_type(const QString& section) {
  const ChannelType* type = find_channel_type(section_type_key(section));
  return type ? *type : channel_types().front();
}

QList<ChannelField> channel_fields(const QString& type_key) {
  static const QHash<QString, QList<ChannelField>> fields{
      {"email", EMAIL_FIELDS},
      {"slack", {{"token", "Token", true}, {"channels", "Slack channels", false}}},
      {"discord", {{"webhook", "Webhook", false}}},
      {"msteams", {{"webhook", "Webhook", false}}},
      {"telegram", {{"bot_token", "Token", true}, {"chat_id", "Chat id", false}}},
      {"OrangeSMS",
       {{"host", "API hostname", false},
        {"username", "User name", false},
        {"password", "Password", true},
        {"sender_address", "Sender address", false},
        {"receiver_address", "Receiver address", false}}},
  };
  // An unknown type key gives an empty list.
  return fields.value(type_key);
}

QList<ChannelField> shown_channel_fields(const QString& type_key) {
  const QList<ChannelField> written = channel_fields(type_key);
  if (type_key != QLatin1String("email")) return written;
  QList<ChannelField> shown;
  for (const QString& key : EMAIL_SHOWN_ORDER)
    for (const ChannelField& field : written)
      if (key == QLatin1String(field.key)) shown << field;
  return shown;
}

QStringList secret_keys(const QString& type_key) {
  QStringList keys;
  for (const ChannelField& field : channel_fields(type_key))
    if (field.secret) keys << QString::fromLatin1(field.key);
  return keys;
}

QString next_channel_section(const QStringList& sections, const QString& type_key) {
  // The type key is escaped and the pattern anchored, so for email neither email_x nor my_email_4
  // counts.
  const QRegularExpression numbered(
      QStringLiteral("^%1_(\\d+)$").arg(QRegularExpression::escape(type_key)));
  qint64 largest = 0;
  for (const QString& section : sections) {
    const QRegularExpressionMatch match = numbered.match(section);
    if (match.hasMatch()) largest = std::max(largest, match.captured(1).toLongLong());
  }
  // Gaps are not filled: email_1, email_3 and slack_9 give email_4 for the type email.
  return QStringLiteral("%1_%2").arg(type_key).arg(largest + 1);
}

// Nothing is trimmed and other words count as on: "False" is off, but "no" and " 0" are on.
bool channel_enabled(const QString& text) {
  return !(text.isEmpty() || text == QLatin1String("0") ||
           text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

// Empty parts count, so "a,b" gives 2 and so does "a,". The empty text is tested first because
// splitting it would give one empty part.
int routing_count(const QString& routing) {
  return routing.isEmpty() ? 0 : int(routing.split(QLatin1Char(',')).size());
}

}  // namespace corvexa::eventbus
