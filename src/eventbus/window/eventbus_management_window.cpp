/*
 * Runs the event-bus window from opening to stop around one configuration manager. The constructor
 * builds the header and tabs, connects the manager's signals and starts an asynchronous download;
 * when the cache has been reloaded, the documents are opened and configuration_loaded is emitted.
 * Save collects the current file names and gives them to the manager, and the upload signal
 * releases the button. stop() ends the tabs' work and lets the manager go, after which stopped_
 * turns later loads and saves into no-ops.
 */
#include "eventbus/window/eventbus_management_window.h"

#include <QLoggingCategory>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include "config/config_constants.h"
#include "config/config_paths.h"
#include "config/configuration_manager.h"
#include "config/disconnect_signals.h"
#include "config/expert_viewer_widget.h"
#include "config/logfile_viewer_widget.h"
#include "config/potential_collisions_warnings_dialog.h"
#include "config/status_messages_widget.h"
#include "eventbus/mqtt/mqtt_viewer.h"
#include "eventbus/window/eventbus_header.h"

namespace corvexa::eventbus {

namespace {

Q_LOGGING_CATEGORY(lc_window, "app.eventbus.window")

// The event bus writes its logs under this folder of the device's log tree.
const QString LOG_PREFIX = QStringLiteral("eventbus");
// The basic-mode builder offers the pipelines, streams and models it finds.
const QString PIPELINE_FILES = QStringLiteral("etc/ai/deepstream_multi/**/*.ini");
const QString MODEL_LABELS = QStringLiteral("opt/ai/models/**/*.txt");

// Fills in only what the caller left unset, so a collision check or port passed in the options is
// kept. It works on its own copy of the options.
EventbusWindowOptions with_defaults(EventbusWindowOptions options,
                                    const shell::AppServices& services, const QJsonObject& config) {
  if (!options.collisions)
    options.collisions = [](QWidget* parent, const QJsonObject& record) {
      config::check_for_potential_collisions(parent, record);
    };
  if (!options.mqtt.mqtt_port)
    options.mqtt.mqtt_port = mqtt_port_from_connections(services, config.value("id").toString());
  return options;
}

// Tabs made elsewhere end their background work through a stop() slot, when
// they have one.
void stop_if_stoppable(QWidget* widget) {
  // The lookup needs the full signature "stop()" and sees only methods known to the meta-object,
  // so a plain C++ stop() is not found. The direct call finishes before the next tab is stopped. A
  // tab that was never made is null and is skipped.
  if (widget && widget->metaObject()->indexOfMethod("stop()") >= 0)
    QMetaObject::invokeMethod(widget, "stop", Qt::DirectConnection);
}

}  // namespace

EventbusManagementWindow::EventbusManagementWindow(const QJsonObject& config,
                                                   api::ApiOperAsyncComunicator* api_oper,
                                                   api::ApiAdminAsyncComunicator* api_admin,
                                                   const QString& icon,
                                                   const shell::AppServices& services,
                                                   EventbusWindowOptions options)
    : SettingsMainAreaWindow(config, icon, false),
      services_(services),
      options_(with_defaults(std::move(options), services, config)),
      manager_(new config::ConfigurationManager(config, api_oper, QString::fromLatin1(CONFIG_TOOL),
                                                this, api_admin, QString(), this)) {
  set_tab_color(QString::fromLatin1(WINDOW_COLOR));
  // Called in the constructor body, when manager_ and options_ are already set: the overrides that
  // make the header and the tabs use both.
  build();
  for (int index = 0; index < tabs()->count(); ++index) {
    // Both sides are cleared because the style decides where a close button sits. These tabs are
    // permanent, and close_tab_widget() does nothing.
    tabs()->tabBar()->setTabButton(index, QTabBar::RightSide, nullptr);
    tabs()->tabBar()->setTabButton(index, QTabBar::LeftSide, nullptr);
  }
  connect(manager_, &config::ConfigurationManager::local_cache_reloaded, this,
          &EventbusManagementWindow::on_cache_reloaded);
  connect(manager_, &config::ConfigurationManager::configuration_uploaded, this,
          &EventbusManagementWindow::on_uploaded);
  // Comes after the connections, so the end of the reload cannot be missed.
  preload_configuration_files();
}

// Covers a window destroyed without an earlier stop(); after one, the call returns at once.
EventbusManagementWindow::~EventbusManagementWindow() { stop(); }

QWidget* EventbusManagementWindow::get_header_widget() {
  header_ = new EventbusHeader(config().value("name").toString(), options_.busy_minimum, this);
  connect(header_, &EventbusHeader::save_requested, this, [this] { send_configuration(); });
  return header_;
}

QWidget* EventbusManagementWindow::make_tab(const EventbusTabMaker& maker) {
  if (!maker) return nullptr;
  EventbusTabContext context;
  context.manager = manager_;
  context.device = config();
  context.services = services_;
  context.journal = this;
  return maker(context, this);
}

QList<config::SettingsMainAreaWindow::InitialTab> EventbusManagementWindow::get_initial_tabs() {
  // Made before the tabs because their makers receive this window as their journal. Texts sent
  // while the makers run are still dropped, since expert_ is set only afterwards.
  journal_ = new config::StatusMessagesWidget(this);
  QList<InitialTab> tabs;
  alerts_tab_ = make_tab(options_.alerts_tab);
  if (alerts_tab_)
    tabs << InitialTab{alerts_tab_, tr("Situation analysis"),
                       QString::fromLatin1(config::ICON_ALERT)};
  channels_tab_ = make_tab(options_.channels_tab);
  if (channels_tab_)
    tabs << InitialTab{channels_tab_, tr("Notification channels"),
                       QString::fromLatin1(config::ICON_NOTIFICATION)};
  append_own_expert_tabs(tabs);
  return tabs;
}

// The shared helper appends the journal, the raw files and the logs; this
// window shows the raw files first, under its own name, and adds the traffic.
void EventbusManagementWindow::append_own_expert_tabs(QList<InitialTab>& tabs) {
  const qsizetype before = tabs.size();
  const ExpertTabs expert =
      append_expert_tabs(tabs, journal_, manager_, {LOG_PREFIX}, services_.api);
  // Without a raw-files widget the list stays as the helper left it, and no MQTT viewer is made.
  if (!expert.expert) return;
  expert_ = expert.expert;
  logs_ = expert.logs;
  const QString icon = QString::fromLatin1(config::ICON_EXPERT);
  // Drops the helper's list entries but not their widgets, which are listed again below. With two
  // tabs before the call, the list is cut back to two and ends with six.
  tabs.resize(before);
  mqtt_viewer_ = new MQTTViewer(config(), options_.mqtt, this);
  tabs << InitialTab{expert_, tr("Expert"), icon} << InitialTab{journal_, tr("Journal"), icon}
       << InitialTab{logs_, tr("Logs viewer"), icon}
       << InitialTab{mqtt_viewer_, tr("MQTT viewer"), icon};
}

double EventbusManagementWindow::create_unique_id() {
  return shell::MainAreaWindow::create_unique_id();
}

void EventbusManagementWindow::add_status_message(const QString& text) {
  // The journal is a tab of the expert mode only; without it nobody reads it.
  if (expert_ && journal_) journal_->add_status_message(text);
}

// -- loading

QStringList EventbusManagementWindow::downloaded_paths() {
  return {config::paths::alert_folder(),   config::paths::notif_folder(),  PIPELINE_FILES,
          config::paths::streams_folder(), config::paths::models_folder(), MODEL_LABELS};
}

void EventbusManagementWindow::preload_configuration_files() {
  if (!manager_) return;
  start_working_indicator();
  manager_->reload_local_cache_async(downloaded_paths());
}

// Runs after every reload of the cache, not only the one at opening, so the documents are opened
// and configuration_loaded is emitted again each time.
void EventbusManagementWindow::on_cache_reloaded() {
  if (!manager_ || stopped_) return;
  stop_working_indicator();
  load_documents();
  if (expert_) expert_->reload_configs();
  // The check runs later from the event loop, so configuration_loaded goes out first. Passing this
  // as context cancels the timer if the window is destroyed, and stopped_ is tested again because
  // stop() may come during the delay.
  QTimer::singleShot(options_.collision_check_delay, this, [this] {
    if (!stopped_ && options_.collisions) options_.collisions(this, config());
  });
  Q_EMIT configuration_loaded();
}

void EventbusManagementWindow::load_documents() {
  QStringList rules = manager_->get_configuration_alerts_all_names();
  rules.sort();
  // The returned contents are not used; the calls are made so that the manager opens each
  // document. Rule-folder files are opened as text, the two notifier files through
  // get_configuration().
  for (const QString& rule : std::as_const(rules))
    manager_->get_text_configuration(manager_->get_configuration_alert_fullname(rule));
  manager_->get_configuration(manager_->get_configuration_notif_channels());
  manager_->get_configuration(manager_->get_configuration_notif_failed());
}

// -- saving

QStringList EventbusManagementWindow::upload_names() const {
  if (!manager_) return {};
  // Asked anew at each save, so files added to the rule folder since opening are included. With no
  // rules, the two notifier names remain.
  QStringList rules = manager_->get_configuration_alerts_all_names();
  rules.sort();
  QStringList names;
  for (const QString& rule : std::as_const(rules))
    names << manager_->get_configuration_alert_fullname(rule);
  names << manager_->get_configuration_notif_channels()
        << manager_->get_configuration_notif_failed();
  return names;
}

void EventbusManagementWindow::send_configuration(bool) {
  if (!manager_ || stopped_) return;
  // Set before the upload starts. on_uploaded() releases the button whether or not the upload
  // succeeded; if starting it throws, the handler below does so instead.
  header_->set_busy();
  try {
    manager_->conf_batch_upload_with_delete(upload_names(), {});
  } catch (const std::exception& error) {
    const QString text =
        QStringLiteral("There is a problem to send configuration: %1").arg(error.what());
    add_status_message(text);
    qCWarning(lc_window).noquote() << config().value("id").toString() << text;
    header_->finish_busy();
  }
}

void EventbusManagementWindow::on_uploaded(bool) {
  if (header_) header_->finish_busy();
}

// -- stopping

void EventbusManagementWindow::stop() {
  if (stopped_) return;
  // Set before anything is stopped, so a call that comes back into this window during the shutdown
  // already finds it stopped.
  stopped_ = true;
  if (mqtt_viewer_) mqtt_viewer_->stop();
  if (expert_) expert_->stop();
  stop_if_stoppable(alerts_tab_);
  stop_if_stoppable(channels_tab_);
  if (manager_) {
    // The manager lives on until the event loop deletes it, and a reload finishing in between must
    // not reach this window.
    config::disconnect_signals(manager_.data(), &config::ConfigurationManager::local_cache_reloaded,
                               this, &EventbusManagementWindow::on_cache_reloaded);
    // Deferred deletion keeps this valid even when stop() is called from one of the manager's own
    // signals. manager_ is a QPointer and becomes null once the object is gone, hence the null
    // tests before its use.
    manager_->deleteLater();
  }
}

EventbusManagementWindow* make_eventbus_management_window(const shell::AppServices& services,
                                                          const QJsonObject& config,
                                                          const QString& icon,
                                                          EventbusWindowOptions options) {
  // The window is created without a parent here, so its lifetime is up to the caller.
  return new EventbusManagementWindow(config, services.api_oper, services.api_admin, icon, services,
                                      std::move(options));
}

}  // namespace corvexa::eventbus
