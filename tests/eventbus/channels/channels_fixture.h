#pragma once
// An event-bus configuration manager whose local cache holds the given
// channel and failed-notification files, and the channel window over it
// with dialogs the test answers.

#include <QString>
#include <memory>
#include <optional>

#include "config/configuration_manager.h"
#include "eventbus/channels/notifiers_management_widget.h"

namespace corvexa::eventbus::test {

inline const QString CHANNELS_FILE = "etc/ai/eventbus/base/notifier_channels.ini";
inline const QString FAILED_FILE = "etc/ai/eventbus/base/notifier_failed.ini";

class ChannelsFixture {
public:
  ChannelsFixture();

  // Writes the cache file and announces its document as the window's load does.
  void load(const QString& name, const QByteArray& content);
  // Builds the window (once) with the answers below.
  NotifiersManagementWidget& window();
  config::RawConfigParserNotifable& channels();
  config::RawConfigParserNotifable& failed();
  QByteArray cache_file(const QString& name) const;
  // Makes the row of the section current, as a click in the table does.
  void select(const QString& section);

  config::ConfigurationManager manager;
  NotifiersManagementOptions options;
  std::optional<NewChannelChoice> new_channel;  // the answer to "Add channel"
  bool confirm_answer = true;
  QString last_question;

private:
  std::unique_ptr<NotifiersManagementWidget> window_;
};

}  // namespace corvexa::eventbus::test
