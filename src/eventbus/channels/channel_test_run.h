#pragma once
// One run of the channel tester: sends the test message through one channel
// straight from the console and writes what happens, the notification
// library's and the HTTP pool's log records included, as output lines.
// Nothing is written to the channel files. Every line passes through the
// mask of the channel's secrets first.
//
// Threads: blocking; runs on a pool thread. `write` is called on that thread
// and, for log records, on whatever thread logged them.

#include <QString>
#include <functional>
#include <optional>

#include "eventbus/channels/channel_destinations.h"
#include "notify/notify_settings.h"

namespace corvexa::eventbus {

struct ChannelTestRequest {
  std::optional<QString> section;  // nothing: no channel selected
  ChannelItems items;              // the section's keys, inherited ones included
  QString title;                   // the channel's name
  QString message;
};

using OutputWriter = std::function<void(const QString& text)>;

void run_channel_test(const ChannelTestRequest& request, const notify::NotifySettings& settings,
                      const OutputWriter& write);

}  // namespace corvexa::eventbus
