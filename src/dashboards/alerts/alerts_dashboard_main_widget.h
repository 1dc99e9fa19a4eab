#pragma once
// An alerts dashboard: a main-area window following the alerts of chosen
// devices and categories from the local alerts store, with a header (name,
// overall status, configuration) and the tabs "All alerts" and "Search".
// It registers its devices with the shared data synchroniser, plays a sound
// when new alerts arrive, and follows its configuration file.
//
// Event-loop thread only. The services' objects belong to the main window
// and outlive the dashboard; both models are the dashboard's and are closed
// by stop(). Every timer is single-shot on the event-loop thread.

#include <QPointer>
#include <QStringList>

#include "config/settings_main_area_window.h"
#include "dashboards/alerts/alerts_dashboard_options.h"
#include "dashboards/alerts/dashboard_settings.h"
#include "dashboards/alerts/overall_status.h"
#include "shell/app_services.h"

namespace corvexa::dashboards {

class AlertArea;
class AlertsDashboardHeader;
class AlertsModel;
class DashboardConfigPanel;
class DashboardManager;
class DeviceStatusTable;
class NotificationSoundPlayer;
enum class Operation;

class AlertsDashboardMainWidget : public config::SettingsMainAreaWindow {
  Q_OBJECT
public:
  static constexpr const char* WINDOW_COLOR = "#F7B868";

  // config: the dashboards tree's data {d_type, d_instance, d_name}. Throws
  // std::runtime_error when the dashboard has no configuration or there is
  // no synchroniser; the opener logs it and shows nothing.
  AlertsDashboardMainWidget(const QJsonObject& config, const shell::AppServices& services,
                            const QString& icon = {}, AlertsDashboardOptions options = {});
  ~AlertsDashboardMainWidget() override;

  // The configured name, also the tab title.
  QString name() const { return settings_.name; }
  QString instance_id() const { return instance_; }
  const DashboardSettings& settings() const { return settings_; }
  void stop() override;

  // The status as last computed.
  OverallStatus current_status() const { return status_; }
  // Computes the overall status, emits it and rebuilds the status table.
  void update_overall_status();

  AlertsModel* main_model() const { return main_model_; }
  AlertsModel* search_model() const { return search_model_; }
  AlertsDashboardHeader* header() const { return header_; }
  DeviceStatusTable* status_table() const { return status_table_; }
  DashboardConfigPanel* config_panel() const { return config_panel_; }
  AlertArea* all_alerts() const { return all_alerts_; }
  AlertArea* search_area() const { return search_area_; }
  NotificationSoundPlayer* sound_player() const { return sound_; }
  DashboardManager* manager() const { return manager_; }

Q_SIGNALS:
  void overall_status(const QString& state, const QString& message);

protected:
  QWidget* get_header_widget() override;
  double create_unique_id() override;
  QList<InitialTab> get_initial_tabs() override;
  void close_tab_widget(int) override {}

private:
  void open_models();
  void connect_sources();
  void register_devices();
  void apply_filters();
  void on_configuration_changed(Operation operation);
  void on_rows_added(const QString& serial, int count);
  void play_notification();

  shell::AppServices services_;
  AlertsDashboardOptions options_;
  QString instance_;
  DashboardManager* manager_;
  DashboardSettings settings_;
  AlertsModel* main_model_ = nullptr;
  AlertsModel* search_model_ = nullptr;
  NotificationSoundPlayer* sound_;
  AlertsDashboardHeader* header_ = nullptr;
  DeviceStatusTable* status_table_ = nullptr;
  DashboardConfigPanel* config_panel_ = nullptr;
  AlertArea* all_alerts_ = nullptr;
  AlertArea* search_area_ = nullptr;
  OverallStatus status_;
  bool stopped_ = false;
};

}  // namespace corvexa::dashboards
