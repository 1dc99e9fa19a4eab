#pragma once
// The event-bus window of one device: its alert rules and notification
// channels as tabs over one configuration manager of its own, uploaded with
// one "Save", and in expert mode the raw files, the journal, the event-bus
// logs and the live MQTT traffic. Opened for an "eventbus" record of the
// device tree; registered under EVENTBUS_WINDOW_CLASS.
//
// Event-loop thread only. The communicators belong to the caller and outlive
// the window; the configuration manager is the window's and goes with stop().

#include <QPointer>

#include "config/configuration_manager.h"
#include "config/settings_main_area_window.h"
#include "config/status_messages_view.h"
#include "eventbus/window/eventbus_window_options.h"
#include "shell/app_services.h"

namespace corvexa::api {
class ApiOperAsyncComunicator;
class ApiAdminAsyncComunicator;
}  // namespace corvexa::api

namespace corvexa::config {
class ConfigurationManager;
class ExpertViewerWidget;
class LogfileViewerWidget;
class StatusMessagesWidget;
}  // namespace corvexa::config

namespace corvexa::eventbus {

class EventbusHeader;
class MQTTViewer;

class EventbusManagementWindow : public config::SettingsMainAreaWindow,
                                 public config::StatusMessagesView {
  Q_OBJECT
public:
  static constexpr const char* CONFIG_TOOL = "eventbus_v1";
  static constexpr const char* WINDOW_COLOR = "#AD3335";

  EventbusManagementWindow(const QJsonObject& config, api::ApiOperAsyncComunicator* api_oper,
                           api::ApiAdminAsyncComunicator* api_admin, const QString& icon,
                           const shell::AppServices& services = {},
                           EventbusWindowOptions options = {});
  ~EventbusManagementWindow() override;

  // Uploads every file of the rule folder and the two notifier files, with
  // the deletions registered since the last save. The flag has no effect:
  // the event bus rereads its files by itself.
  void send_configuration(bool restart = false);
  void add_status_message(const QString& text) override;
  void stop() override;

  // What the download at opening asks for, relative to the device root.
  static QStringList downloaded_paths();
  // The files "Save" sends, as the local cache holds them now.
  QStringList upload_names() const;

  config::ConfigurationManager* manager() const { return manager_.data(); }
  EventbusHeader* header() const { return header_; }
  QWidget* alerts_tab() const { return alerts_tab_; }
  QWidget* channels_tab() const { return channels_tab_; }
  config::StatusMessagesWidget* journal() const { return journal_; }
  config::ExpertViewerWidget* expert() const { return expert_; }
  config::LogfileViewerWidget* logs() const { return logs_; }
  MQTTViewer* mqtt_viewer() const { return mqtt_viewer_; }

Q_SIGNALS:
  // The rule and notifier documents were opened after a download.
  void configuration_loaded();

protected:
  double create_unique_id() override;
  QList<InitialTab> get_initial_tabs() override;
  QWidget* get_header_widget() override;
  void close_tab_widget(int) override {}

private:
  void preload_configuration_files();
  void on_cache_reloaded();
  void load_documents();
  void on_uploaded(bool success);
  QWidget* make_tab(const EventbusTabMaker& maker);
  void append_own_expert_tabs(QList<InitialTab>& tabs);

  shell::AppServices services_;
  EventbusWindowOptions options_;
  QPointer<config::ConfigurationManager> manager_;
  EventbusHeader* header_ = nullptr;
  QWidget* alerts_tab_ = nullptr;
  QWidget* channels_tab_ = nullptr;
  config::StatusMessagesWidget* journal_ = nullptr;
  config::ExpertViewerWidget* expert_ = nullptr;
  config::LogfileViewerWidget* logs_ = nullptr;
  MQTTViewer* mqtt_viewer_ = nullptr;
  bool stopped_ = false;
};

// What the window factory calls: the communicators from the services.
EventbusManagementWindow* make_eventbus_management_window(const shell::AppServices& services,
                                                          const QJsonObject& config,
                                                          const QString& icon,
                                                          EventbusWindowOptions options = {});

}  // namespace corvexa::eventbus
