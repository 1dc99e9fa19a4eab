#pragma once
// The inputs editor of one device: the device's video inputs as tiles, new
// inputs up to the device's limit, each input's settings and a local test of
// RTSP inputs with a snapshot as background, all saved in one batch. Opened
// for a "streams" record of the device tree; registered under
// INPUTS_WINDOW_CLASS by the application.
//
// Event-loop thread only. The communicators belong to the caller and outlive
// the window; the window's configuration manager is its own and goes away
// with stop().

#include <QPointer>

#include "config/configuration_manager.h"
#include "config/settings_main_area_window.h"
#include "config/status_messages_view.h"
#include "inputs/editor/inputs_editor_options.h"
#include "shell/app_services.h"

namespace corvexa::api {
class ApiAdminAsyncComunicator;
class ApiOperAsyncComunicator;
}  // namespace corvexa::api

namespace corvexa::config {
class ConfigurationManager;
class ExpertViewerWidget;
class LogfileViewerWidget;
class StatusMessagesWidget;
}  // namespace corvexa::config

namespace corvexa::inputs {

class InputsEditorHeader;
class InputsManagementEditorWidget;

class InputsManagement : public config::SettingsMainAreaWindow, public config::StatusMessagesView {
  Q_OBJECT
public:
  static constexpr const char* CONFIG_TOOL = "inputsconfig_v1";
  static constexpr const char* LOG_PREFIX = "backend/rec";

  InputsManagement(const QJsonObject& config, api::ApiOperAsyncComunicator* api_oper,
                   api::ApiAdminAsyncComunicator* api_admin, const QString& icon,
                   const shell::AppServices& services, InputsEditorOptions options = {});
  ~InputsManagement() override;

  // Downloads the streams folder and the limits file.
  void preload_configuration_files();
  // Uploads every stream document and the files created here in one batch;
  // no service is restarted, whatever the flag says.
  void send_configuration(bool restart_services = false);
  // Downloads again, after asking when unsaved changes would be lost.
  void reload_configuration(bool preserve_current = false);
  void reload_inputs_list();
  void add_status_message(const QString& text) override;
  void stop() override;

  config::ConfigurationManager* manager() const { return manager_.data(); }
  InputsEditorHeader* header() const { return header_; }
  InputsManagementEditorWidget* editor() const { return editor_; }
  config::StatusMessagesWidget* journal() const { return journal_; }
  config::ExpertViewerWidget* expert() const { return expert_; }
  config::LogfileViewerWidget* logs() const { return logs_; }

Q_SIGNALS:
  // The tiles were rebuilt after a download.
  void inputs_loaded();

protected:
  double create_unique_id() override;
  QList<InitialTab> get_initial_tabs() override;
  QWidget* get_header_widget() override;
  void close_tab_widget(int index) override;

private:
  void on_cache_reloaded();
  void on_uploaded(bool success);

  shell::AppServices services_;
  InputsEditorOptions options_;
  QPointer<config::ConfigurationManager> manager_;
  InputsEditorHeader* header_ = nullptr;
  InputsManagementEditorWidget* editor_ = nullptr;
  config::StatusMessagesWidget* journal_ = nullptr;
  config::ExpertViewerWidget* expert_ = nullptr;
  config::LogfileViewerWidget* logs_ = nullptr;
  bool stopped_ = false;
};

// What a window factory calls: the communicators from the services.
InputsManagement* make_inputs_management(const shell::AppServices& services,
                                         const QJsonObject& config, const QString& icon,
                                         InputsEditorOptions options = {});

}  // namespace corvexa::inputs
