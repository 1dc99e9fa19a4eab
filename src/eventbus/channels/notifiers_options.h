#pragma once
// What the notification channels window takes from its maker besides the
// configuration manager: the places where it asks the operator (tests answer
// instead of a person), whether expert mode is on, where the notification
// services are, and the delay before a new row is made current.
// Event-loop thread only.

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "eventbus/channels/channel_types.h"
#include "notify/notify_settings.h"

class QWidget;

namespace corvexa::eventbus {

struct NewChannelChoice {
  QString type_key;
  QString name;
};

struct NotifiersDialogs {
  // The type and name of a new channel among the offered types; nothing
  // when cancelled.
  std::function<std::optional<NewChannelChoice>(QWidget* parent, const QList<ChannelType>& offered)>
      ask_new_channel;
  // Title, question; true for OK.
  std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirm;
};

// The real dialogs.
NotifiersDialogs default_notifiers_dialogs();

struct NotifiersManagementOptions {
  NotifiersDialogs dialogs;  // empty members take the defaults
  // Empty: the console's expert-mode setting.
  std::function<bool()> expert_mode;
  // Empty: read from the console's settings at each run.
  std::function<notify::NotifySettings()> notify_settings;
  // A new or cloned channel's row becomes current after this.
  std::chrono::milliseconds select_new_row_delay{150};
};

}  // namespace corvexa::eventbus
