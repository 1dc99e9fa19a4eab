#pragma once
// The kinds of notification channel the device's notifier knows, the keys
// each one keeps in its section of the channel file, and how sections are
// named: the type key, an underscore and a number (email_1, OrangeSMS_2).

#include <QList>
#include <QString>
#include <QStringList>

namespace corvexa::eventbus {

struct ChannelType {
  const char* key;
  const char* name;
  const char* icon;
  bool expert;  // offered for new channels only in expert mode
};

struct ChannelField {
  const char* key;
  const char* label;
  bool secret;  // masked in its field, never shown in the clear
};

inline constexpr const char* CHANNEL_NAME_KEY = "name_channel";
inline constexpr const char* CHANNEL_ENABLED_KEY = "enabled";
inline constexpr const char* CHANNEL_ROUTING_KEY = "routing";

const QList<ChannelType>& channel_types();
// The types a new channel may have: the expert ones only in expert mode.
QList<ChannelType> offered_channel_types(bool expert_mode);
// The type named by the section's prefix; nothing for an unknown prefix.
const ChannelType* find_channel_type(const QString& key);
// The text before the first underscore.
QString section_type_key(const QString& section);
// A section whose prefix is no type key is listed as an e-mail channel.
const ChannelType& listed_channel_type(const QString& section);

// The type's own keys in the order they are written.
QList<ChannelField> channel_fields(const QString& type_key);
// The same in the order the editor shows them (e-mail differs).
QList<ChannelField> shown_channel_fields(const QString& type_key);
// The keys of every type whose value is a secret (the e-mail password, the
// tokens), for masking text that might repeat them.
QStringList secret_keys(const QString& type_key);

// "<type>_<n>" with n one greater than the largest number among the sections
// named "<type>_<digits>", or 1 when there is none.
QString next_channel_section(const QStringList& sections, const QString& type_key);

// Whether a stored `enabled` text reads as on: anything but "0", "false"
// (any case) and empty.
bool channel_enabled(const QString& text);
// The number of categories a `routing` text lists (0 when empty).
int routing_count(const QString& routing);

}  // namespace corvexa::eventbus
