#pragma once
// The system window of one device ("<name> - settings"): its users and, as
// they land, its network and services, through a configuration manager of
// the tool "sysconfig_v1" with the operator and administrator operations.
// Opening asks for the users list and downloads the network file; the
// window stays blurred until the download ends. Event-loop thread only.

#include <QPointer>
#include <memory>

#include "config/configuration_manager.h"
#include "config/settings_main_area_window.h"
#include "config/status_messages_view.h"
#include "shell/app_services.h"
#include "system/users/users_options.h"

namespace corvexa::config {
class StatusMessagesWidget;
}  // namespace corvexa::config

namespace corvexa::system {

class ManagerUsersOperations;
class UsersManagementEditorWidget;

class SystemManagement : public config::SettingsMainAreaWindow, public config::StatusMessagesView {
  Q_OBJECT
public:
  static constexpr const char* CONFIG_TOOL = "sysconfig_v1";
  static constexpr const char* NETWORK_FILES = "etc/ai/backend/network.*";

  SystemManagement(const QJsonObject& config, const shell::AppServices& services,
                   const QString& icon, UsersOptions options = {});
  ~SystemManagement() override;

  void preload_configuration_files();
  void add_status_message(const QString& text) override;
  void stop() override;

  config::ConfigurationManager* manager() const { return manager_; }
  UsersManagementEditorWidget* users_tab() const { return users_; }
  config::StatusMessagesWidget* journal() const { return journal_; }

Q_SIGNALS:
  void configuration_loaded();

protected:
  QWidget* get_header_widget() override;
  double create_unique_id() override;
  QList<InitialTab> get_initial_tabs() override;
  // Every tab but the users tab may close.
  void close_tab_widget(int index) override;

private:
  void on_cache_reloaded();

  shell::AppServices services_;
  UsersOptions options_;
  QPointer<config::ConfigurationManager> manager_;
  std::unique_ptr<ManagerUsersOperations> users_operations_;
  UsersManagementEditorWidget* users_ = nullptr;
  config::StatusMessagesWidget* journal_ = nullptr;
  bool stopped_ = false;
};

// The window class the device tree's "System" items open.
void register_system_window_class(UsersOptions options = {});

}  // namespace corvexa::system
