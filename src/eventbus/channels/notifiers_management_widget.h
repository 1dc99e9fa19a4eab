#pragma once
// The notification channels window, a tab of the event-bus window: the
// channel list beside the settings, failed-notification, tester and help
// tabs, over the event-bus configuration manager's cached channel and
// failed-notification files. Nothing reaches the device until the event-bus
// window saves. Event-loop thread only (the tester's run excepted, see
// ChannelTesterTab).

#include <QString>
#include <QWidget>

#include "eventbus/channels/notifiers_options.h"

class QTabWidget;

namespace corvexa::config {
class ConfigurationManager;
class RawConfigParserNotifable;
class StatusMessagesView;
}  // namespace corvexa::config

namespace corvexa::eventbus {

class ChannelListModel;
class ChannelListWidget;
class ChannelSettingsTab;
class ChannelTesterTab;
class FailedNotificationsTab;

class NotifiersManagementWidget : public QWidget {
  Q_OBJECT
public:
  static constexpr const char* HELP_KEY = "system_eventbus_notifications";

  NotifiersManagementWidget(QWidget* parent, config::StatusMessagesView* status,
                            config::ConfigurationManager* manager,
                            NotifiersManagementOptions options = {});

  QString window_name() const { return tr("Notification channels"); }
  static QString icon_name() {
    return QStringLiteral("notifications_FILL0_wght400_GRAD0_opsz48.svg");
  }
  Q_INVOKABLE void stop();

  // Makes the settings tab and the tester load the section (empty: none).
  void select_channel_config(const QString& section);
  void tester_selected();

  void add_channel();
  void clone_channel();
  void delete_channel();

  ChannelListWidget* channel_list() const { return list_; }
  ChannelListModel* channel_model() const { return model_; }
  ChannelSettingsTab* settings_tab() const { return settings_; }
  FailedNotificationsTab* failed_tab() const { return failed_; }
  ChannelTesterTab* tester_tab() const { return tester_; }
  QTabWidget* tabs() const { return tabs_; }

private:
  config::RawConfigParserNotifable* channels() const;
  QString channels_name() const;
  // Creates the section with the channel's first keys and announces it.
  QString create_section(const QString& type_key, const QList<QPair<QString, QString>>& entries);
  // The table is sorted by name, so the new row is looked up, not taken
  // from the end.
  void select_new_row_later(const QString& section);
  void on_file_loaded(const QString& name);
  void on_configuration_changed(const QString& name, const QString& section, QObject* origin);

  config::StatusMessagesView* status_;
  config::ConfigurationManager* manager_;
  NotifiersManagementOptions options_;
  ChannelListModel* model_;
  ChannelListWidget* list_;
  QTabWidget* tabs_;
  ChannelSettingsTab* settings_;
  FailedNotificationsTab* failed_;
  ChannelTesterTab* tester_;
};

}  // namespace corvexa::eventbus
