/*
 * Runs one alerts dashboard window: reads its configuration, opens two alert models for the same
 * devices, and keeps header, tabs, sound and device registration in step. The constructor loads
 * the settings, opens the models, builds the widgets and then connects the sources. Afterwards
 * signals and single-shot timers drive the window, and several of them lead to
 * update_overall_status(), which feeds the header and the status table. The handlers read the
 * shared settings_, so a delayed one acts on the newest configuration. Once stop() has set
 * stopped_, they do no more work.
 */
#include "dashboards/alerts/alerts_dashboard_main_widget.h"

#include <QTimer>
#include <stdexcept>

#include "config/raw_config_parser_notifable.h"
#include "conn/secured_connection_manager.h"
#include "core/resource_names.h"
#include "dashboards/alerts/alert_area.h"
#include "dashboards/alerts/alert_columns.h"
#include "dashboards/alerts/alerts_dashboard_header.h"
#include "dashboards/alerts/dashboard_config_panel.h"
#include "dashboards/alerts/device_status_table.h"
#include "dashboards/alerts/notification_sound_player.h"
#include "dashboards/dashboards_logging.h"
#include "dashboards/registry/dashboard_manager.h"
#include "dashboards/registry/dashboard_types.h"
#include "dashboards/registry/notification_sounds.h"
#include "dashboards/store/alerts_model.h"
#include "dashboards/sync/shared_data_sync.h"
#include "shell/window_openers.h"

namespace corvexa::dashboards {

namespace {

QString required_instance(const QJsonObject& config) {
  // toString() gives an empty string for a missing key and for a value that is not a JSON string,
  // so {"d_instance": 7} is refused as well as {}.
  const QString instance = config.value(QStringLiteral("d_instance")).toString();
  if (instance.isEmpty()) throw std::runtime_error("the dashboard item has no d_instance");
  return instance;
}

}  // namespace

AlertsDashboardMainWidget::AlertsDashboardMainWidget(const QJsonObject& config,
                                                     const shell::AppServices& services,
                                                     const QString& icon,
                                                     AlertsDashboardOptions options)
    : SettingsMainAreaWindow(
          config, icon.isEmpty() ? QString::fromLatin1(ALERT_DASHBOARD_ICON) : icon, false),
      services_(services),
      options_(completed(std::move(options))),
      instance_(required_instance(config)),
      manager_(new DashboardManager(QString::fromLatin1(ALERTS_DASHBOARD_TYPE), instance_, this)),
      sound_(new NotificationSoundPlayer(this)) {
  config::RawConfigParserNotifable* document = manager_->get_configuration();
  if (!document)
    throw std::runtime_error(
        QStringLiteral("dashboard %1 has no configuration").arg(instance_).toStdString());
  if (!services_.shared_sync) throw std::runtime_error("there is no shared data synchroniser");
  settings_ = read_dashboard_settings(*document);
  set_window_name(settings_.name);
  set_tab_color(QString::fromLatin1(WINDOW_COLOR));
  // The tabs take main_model_ and search_model_, so the models are opened before build().
  // connect_sources() follows because its handlers dereference header_, config_panel_ and
  // status_table_.
  open_models();
  build();
  connect_sources();
  // With `this` as context, a timer still pending when the window is destroyed does not fire.
  QTimer::singleShot(options_.register_delay, this, [this] { register_devices(); });
  QTimer::singleShot(options_.status_first_delay, this, [this] { update_overall_status(); });
}

AlertsDashboardMainWidget::~AlertsDashboardMainWidget() { stop(); }

void AlertsDashboardMainWidget::open_models() {
  SharedDataSync* sync = services_.shared_sync;
  main_model_ = sync->get_model(SharedDataType::ALERTS, instance_, this);
  // The suffix gives the search tab a key of its own: instance "a1" uses "a1" and "a1_search".
  // Device registration and device states go by the plain key.
  search_model_ = sync->get_model(SharedDataType::ALERTS, instance_ + "_search", this);
  if (!main_model_ || !search_model_) throw std::runtime_error("the alerts store gave no model");
  main_model_->set_filter(settings_.devices_text(), settings_.alert_types, true);
  // The search tab stays empty until the operator searches.
  search_model_->set_total_row_count(0);
  search_model_->set_filter(settings_.devices_text(), settings_.alert_types, false);
  set_alert_column_texts(main_model_);
  set_alert_column_texts(search_model_);
}

QWidget* AlertsDashboardMainWidget::get_header_widget() {
  // Both widgets are made without a parent, since the header's drop-downs take them. The panel
  // gets options_ after completed(), so it can call its information box without a test for empty.
  status_table_ = new DeviceStatusTable();
  config_panel_ = new DashboardConfigPanel(services_, manager_, sound_, options_);
  header_ = new AlertsDashboardHeader(settings_.name, status_table_, config_panel_, this);
  connect(this, &AlertsDashboardMainWidget::overall_status, header_,
          &AlertsDashboardHeader::set_status);
  return header_;
}

QList<config::SettingsMainAreaWindow::InitialTab> AlertsDashboardMainWidget::get_initial_tabs() {
  all_alerts_ = new AlertArea(AlertArea::Kind::ALL_ALERTS, main_model_, services_, options_, this);
  search_area_ = new AlertArea(AlertArea::Kind::SEARCH, search_model_, services_, options_, this);
  return {{all_alerts_, tr("All alerts"), {}},
          {search_area_, tr("Search"), QString::fromLatin1(ALERT_DASHBOARD_ICON_SEARCH)}};
}

double AlertsDashboardMainWidget::create_unique_id() {
  return shell::unique_id_candidate(shell::alerts_dashboard_identity(config()), window_class());
}

void AlertsDashboardMainWidget::connect_sources() {
  connect(manager_, &DashboardManager::dashboard_configuration_event, this,
          [this](const QString&, QObject*, Operation operation) {
            on_configuration_changed(operation);
          });
  connect(main_model_, &AlertsModel::rows_added, this, &AlertsDashboardMainWidget::on_rows_added);
  connect(services_.shared_sync, &SharedDataSync::sync_states_changed, this,
          &AlertsDashboardMainWidget::update_overall_status);
  if (services_.cman)
    connect(services_.cman, &conn::SecuredConnectionManager::connection_status_changed, this,
            [this] {
              // The status is worked out when the timer fires, not when the signal came, so by
              // default it reflects the states 200 ms later.
              QTimer::singleShot(options_.status_connection_delay, this,
                                 [this] { update_overall_status(); });
            });
}

// Registering again first drops what the dashboard followed before, so a
// device taken out of the configuration is no longer pulled for it.
void AlertsDashboardMainWidget::register_devices() {
  // A timer left over from before stop() must not put back the registration that stop() removed.
  if (stopped_) return;
  SharedDataSync* sync = services_.shared_sync;
  sync->remove_sync_devices(SharedDataType::ALERTS, instance_);
  const QStringList& devices = settings_.devices;
  sync->add_sync_devices(SharedDataType::ALERTS, instance_,
                         QSet<QString>(devices.begin(), devices.end()));
}

void AlertsDashboardMainWidget::apply_filters() {
  if (stopped_) return;
  main_model_->set_filter(settings_.devices_text(), settings_.alert_types, true);
  search_model_->set_filter(settings_.devices_text(), settings_.alert_types, false);
}

void AlertsDashboardMainWidget::on_configuration_changed(Operation operation) {
  if (stopped_ || operation != Operation::MODIFIED) return;
  // Without a document the previous settings_ stay in force and the steps below run with them.
  if (config::RawConfigParserNotifable* document = manager_->get_configuration())
    settings_ = read_dashboard_settings(*document);
  set_window_name(settings_.name);
  header_->set_name(settings_.name);
  // The panel shows what is stored now (trimmed as it was written).
  config_panel_->load();
  // Both timers read settings_ when they fire. With the default delays the devices are registered
  // after 1 ms and the filters follow at 10 ms, while the status below is computed at once for the
  // new device list.
  QTimer::singleShot(options_.reregister_delay, this, [this] { register_devices(); });
  QTimer::singleShot(options_.refilter_delay, this, [this] { apply_filters(); });
  update_overall_status();
}

// The status is refreshed even for an empty batch or a device outside the dashboard. The sound
// needs at least one row, a followed device and sound switched on; a batch of 3 rows asks for one
// sound, not three.
void AlertsDashboardMainWidget::on_rows_added(const QString& serial, int count) {
  if (stopped_) return;
  update_overall_status();
  if (count <= 0 || !settings_.devices.contains(serial) || !settings_.sound_on) return;
  if (sound_->is_playing()) return;
  QTimer::singleShot(0, this, [this] { play_notification(); });
}

void AlertsDashboardMainWidget::play_notification() {
  // Tested again because a sound may have begun, or the dashboard stopped, since this call was
  // queued.
  if (stopped_ || sound_->is_playing()) return;
  sound_->play(sound_path(settings_.sound_name), settings_.volume);
}

void AlertsDashboardMainWidget::update_overall_status() {
  if (stopped_) return;
  const QList<SyncDeviceState> states =
      services_.shared_sync->get_sync_devices_status(SharedDataType::ALERTS, instance_);
  QList<DeviceStatusRow> rows = collect_device_status_rows(settings_.devices, services_, states);
  // status_ is set before the signal so that a slot calling current_status() sees the emitted
  // value. The rows are moved into the table last, as computing the status needs them.
  status_ = compute_overall_status(rows);
  Q_EMIT overall_status(status_.state, status_.message);
  status_table_->set_rows(std::move(rows));
}

void AlertsDashboardMainWidget::stop() {
  if (stopped_) return;
  // Raised before anything is taken down, so signals set off by the steps below find the handlers
  // already closed. The areas stop before the models they show are closed.
  stopped_ = true;
  sound_->stop();
  if (header_) header_->stop();
  if (services_.shared_sync)
    services_.shared_sync->remove_sync_devices(SharedDataType::ALERTS, instance_);
  if (all_alerts_) all_alerts_->stop();
  if (search_area_) search_area_->stop();
  for (AlertsModel* model : {main_model_, search_model_})
    if (model) model->close_model();
}

}  // namespace corvexa::dashboards

// The window's meta-object is compiled here, not with the area's other
// meta-objects, so that a test linking the dashboards tree with a stand-in
// window of the same class name does not link this one too.
#include "moc_alerts_dashboard_main_widget.cpp"
