#pragma once
// The pipeline editor of one pipeline of one device: the pipeline as a row
// of steps with live counts and checks, its settings tabs, the analytics and
// model editors as further tabs, and the pipeline's files uploaded in one
// batch, optionally restarting its service. Opened for a "pipeline" record
// of the device tree; registered under PIPELINE_WINDOW_CLASS.
//
// Event-loop thread only. The communicators belong to the caller and outlive
// the window; the window's configuration manager is its own and goes away
// with stop().

#include <QPointer>
#include <QVariantMap>
#include <functional>

#include "config/config_constants.h"
#include "config/configuration_manager.h"
#include "config/settings_main_area_window.h"
#include "config/status_messages_view.h"
#include "pipelines/analytics/analytics_host.h"
#include "pipelines/editor/pipeline_editor_options.h"
#include "pipelines/models/model_editor_host.h"
#include "shell/app_services.h"

namespace corvexa::api {
class ApiOperAsyncComunicator;
}

namespace corvexa::config {
class ConfigurationManager;
class ExpertViewerWidget;
class LogfileViewerWidget;
class StatusMessagesWidget;
}  // namespace corvexa::config

namespace corvexa::pipelines {

class PipelineDefaultValuesAndRules;
class PipelineHeader;
class PipelineManagementEditorWidget;

class PipelineManagement : public config::SettingsMainAreaWindow,
                           public config::StatusMessagesView,
                           public ModelEditorHost,
                           public AnalyticsHost {
  Q_OBJECT
public:
  static constexpr const char* CONFIG_TOOL = "multipipeline_v1";
  static constexpr const char* HELP_KEY = "system_pipelines";

  PipelineManagement(const QJsonObject& config, api::ApiOperAsyncComunicator* api_oper,
                     const QString& icon, const shell::AppServices& services,
                     PipelineEditorOptions options = {});
  ~PipelineManagement() override;

  // Downloads the pipeline folder, the streams, the models and their labels.
  void preload_configuration_files();
  // Uploads every cached document of the pipeline folder in one batch; with
  // the flag the device restarts the pipeline's service afterwards.
  void send_configuration(bool restart_pipeline);
  // Keeping the edits only files not opened yet come fresh; otherwise, once
  // the operator agreed, every edit is dropped and the tabs opened later close.
  void reload_configuration(bool preserve_current);

  void show_right_tab(config::PipelineRightTabs tab);
  void show_left_tab(config::PipelineLeftTabs type, const QVariantMap& attributes) override;
  // Asks the device's guest API; the callback gets the status text.
  void get_pipeline_running_status(std::function<void(const QString&)> callback);
  void add_status_message(const QString& text) override;
  void stop() override;

  // AnalyticsHost
  QWidget* create_help_page(const QString& help_key, QWidget* parent) override;
  AnalyticsDialogs analytics_dialogs() override;

  QString pipeline_id() const;
  QString service_name() const;
  config::ConfigurationManager* manager() const { return manager_.data(); }
  PipelineHeader* header() const { return header_; }
  PipelineManagementEditorWidget* editor() const { return editor_; }
  config::StatusMessagesWidget* journal() const { return journal_; }
  config::ExpertViewerWidget* expert() const { return expert_; }
  config::LogfileViewerWidget* logs() const { return logs_; }
  // The window tab of that type with those attributes, -1 when none.
  int find_left_tab(config::PipelineLeftTabs type, const QVariantMap& attributes) const;

Q_SIGNALS:
  // What the header's status polling asks and hears.
  void pipeline_run_check();
  void pipeline_run_status(const QString& status);
  // The documents were opened and replicated after a download.
  void configuration_loaded();

protected:
  double create_unique_id() override;
  QList<InitialTab> get_initial_tabs() override;
  QWidget* get_header_widget() override;
  void close_tab_widget(int index) override;

private:
  void on_cache_reloaded();
  void on_uploaded(bool success);
  void create_left_tab(config::PipelineLeftTabs type, const QVariantMap& attributes);
  int add_left_tab(QWidget* widget, config::PipelineLeftTabs type, const QVariantMap& attributes,
                   const QString& title, const char* icon);
  void close_later_tabs();
  static void stop_tab_widget(QWidget* widget);

  shell::AppServices services_;
  PipelineEditorOptions options_;
  QPointer<config::ConfigurationManager> manager_;
  PipelineDefaultValuesAndRules* rules_ = nullptr;
  PipelineHeader* header_ = nullptr;
  PipelineManagementEditorWidget* editor_ = nullptr;
  config::StatusMessagesWidget* journal_ = nullptr;
  config::ExpertViewerWidget* expert_ = nullptr;
  config::LogfileViewerWidget* logs_ = nullptr;
  int initial_tab_count_ = 0;
  bool stopped_ = false;
};

// What a window factory calls: the communicators from the services.
PipelineManagement* make_pipeline_management(const shell::AppServices& services,
                                             const QJsonObject& config, const QString& icon,
                                             PipelineEditorOptions options = {});

}  // namespace corvexa::pipelines
