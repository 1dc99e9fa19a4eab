#pragma once
// What a test send of one channel goes to, built from the channel's section
// as the device's notifier builds it: a mailtos:// URL, slack:// and tgram://
// URLs, or the webhook URLs as they stand; the SMS channel is a request of
// its own. Text fields are taken as they stand, without escaping.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "notify/channel_kind.h"
#include "notify/sms_sender.h"

namespace corvexa::eventbus {

using ChannelItems = QList<QPair<QString, QString>>;

struct ChannelDestinations {
  std::optional<notify::ChannelKind> kind;
  QStringList destinations;
  std::optional<notify::SmsMessage> sms;  // the SMS channel instead of URLs
  QString error;                          // why nothing can be sent; names no secret
  // The section's secret values, to be masked in whatever is shown.
  QStringList secrets;
};

// `items`: the section's keys in section order, those inherited from the
// file's default section included. `message` goes into the SMS request.
ChannelDestinations build_channel_destinations(const QString& section, const ChannelItems& items,
                                               const QString& message);

}  // namespace corvexa::eventbus
