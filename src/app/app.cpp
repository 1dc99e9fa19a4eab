#include "app/app.h"

#include <QCloseEvent>
#include <QHelpEngine>
#include <QHelpSearchEngine>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "api/api_admin_async_comunicator.h"
#include "api/api_async_comunicator.h"
#include "api/api_oper_async_comunicator.h"
#include "api/connection_lookup.h"
#include "app/logo_toolbar.h"
#include "conn/device_discoverer.h"
#include "conn/device_measurements.h"
#include "conn/secured_connection_manager.h"
#include "core/device_registry.h"
#include "core/logging.h"
#include "core/resource_names.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "dashboards/alerts/alerts_dashboard_window_class.h"
#include "dashboards/registry/dashboards_local_dir.h"
#include "dashboards/registry/tree_dashboards.h"
#include "dashboards/store/alerts_data_sync.h"
#include "dashboards/sync/shared_data_sync.h"
#include "devices/tree_arch_stream.h"
#include "devices/tree_live_stream.h"
#include "devices/tree_settings.h"
#include "eventbus/window/eventbus_tab_makers.h"
#include "eventbus/window/eventbus_window_class.h"
#include "inputs/inputs_window_class.h"
#include "online/web_window_classes.h"
#include "pipelines/editor/pipeline_window_class.h"
#include "pipelines/tabs/pipeline_right_tabs_widget.h"
#include "playback/video_windows.h"
#include "playback/vlc_modules.h"
#include "shell/configs_toolbar.h"
#include "shell/help_engine.h"
#include "shell/help_shortcut.h"
#include "shell/help_window.h"
#include "shell/left_navigation.h"
#include "shell/main_area.h"
#include "shell/welcome_window.h"
#include "system/window/system_management.h"
#include "widgets/indicator_progress_bar.h"
#include "widgets/splash.h"

namespace corvexa {

App::App(Splash* splash, AppTiming timing) : splash_(splash), timing_(timing) {
  setWindowTitle(APP_TITLE);
  setWindowIcon(QIcon(application_path("img/quellon.ico")));
  setGeometry(MAIN_WINDOW_SIZE);
  centre_on_screen();
  create_shared_objects();
  splash_->show_message("Creating Main Window Components");
  create_components();
  setContentsMargins(QMARGIN, QMARGIN, QMARGIN, QMARGIN);
  QTimer::singleShot(timing_.splash_hide_ms, splash_, &QWidget::hide);
}

void App::centre_on_screen() {
  const QScreen* screen = this->screen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  QRect frame = frameGeometry();
  frame.moveCenter(available.center());
  // On a screen smaller than the window its title bar stays reachable.
  move(std::max(frame.left(), available.left()), std::max(frame.top(), available.top()));
}

// The shared objects of the subsystems are created here, each announced on the
// splash first, in a fixed order: the connection manager, the discoverer and
// latency measurement, the three communicators and the shared data
// synchroniser, then the Ctrl+Q shortcut and window persistence, the
// inventory client and the help engine. They join as their subsystems land.
void App::create_shared_objects() {
  create_registry();
  splash_->show_message("Creating Secured Connection Manager");
  conn::SecuredConnectionOptions connection_options;
  DeviceRegistry* registry = services_.registry;
  connection_options.registry = [registry] { return registry->records(); };
  services_.cman = new conn::SecuredConnectionManager(std::move(connection_options), this);
  services_.worker_pool = QThreadPool::globalInstance();
  create_discovery_and_latency();
  create_communicators();
  create_shared_sync();
  // Looked up once here so every run's log says which way RTSP reaches the
  // standard player (libVLC itself, or the libavformat bridge), from libVLC's
  // module folders (libVLC itself is loaded with the first video window) on
  // a pool thread, so the folder walk does not delay the main window.
  services_.worker_pool->start([] { playback::rtsp_module_present(); });
  auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  connect(quit, &QShortcut::activated, this, &App::closeShortcut);
  create_help_engine();
}

// The main engine serves every embedded help page; its search index is
// rebuilt at each start, so the collections shipped are always the ones found.
void App::create_help_engine() {
  shell::register_help_window_class();
  online::register_web_window_classes();
  playback::register_video_window_classes();
  inputs::register_inputs_window_class();
  pipelines::register_pipeline_window_class(pipelines::make_pipeline_right_tabs);
  eventbus::register_eventbus_window_class(eventbus::make_alerts_tab(),
                                           eventbus::make_channels_tab());
  dashboards::register_alerts_dashboard_window_class();
  system::register_system_window_class();
  shell::register_welcome_window_class();
  splash_->show_message("Creating Main Help Engine");
  help_engine_ = shell::create_help_engine(shell::HELP_ENGINE_MAIN, this);
  splash_->show_message("Reindexing Documentation");
  help_engine_->searchEngine()->reindexDocumentation();
  new shell::HelpShortcut(this);
}

// The registry comes before everything that reads it. Each of its changes is
// the main window's database_changed, and the Windows key agent follows it.
void App::create_registry() {
  services_.registry = new DeviceRegistry(this);
  connect(services_.registry, &DeviceRegistry::changed, this, [this] {
    Q_EMIT database_changed("True");
    if (services_.cman) services_.cman->reload_agent();
  });
}

void App::add_welcome_window() { shell::open_welcome_window(); }

// The discoverer starts one 15-second search at once; the latency measurement
// follows the discoverer, the connections and the registry.
void App::create_discovery_and_latency() {
  splash_->show_message("Creating Device Discoverer");
  services_.disco_man = new conn::DeviceDiscoverer(QThreadPool::globalInstance(), {}, this);
  services_.disco_man->start_discovery();

  splash_->show_message("Creating Device Measurements");
  conn::DeviceMeasurements::Options options;
  conn::SecuredConnectionManager* cman = services_.cman;
  // Asked at every connection change: the registry object parses the file
  // only when it changed.
  DeviceRegistry* registry = services_.registry;
  options.registry = [registry] {
    try {
      return registry->records();
    } catch (const SettingsError& error) {
      qCWarning(LOG_APP).noquote() << error.what();
      return QJsonArray();
    }
  };
  options.connection_ip = [cman](const QString& id) -> QString {
    const auto connection = cman->get_connection(id);
    return connection ? connection->ip.value_or(QString()) : QString();
  };
  auto* mman = new conn::DeviceMeasurements(std::move(options), services_.disco_man, this);
  services_.mman = mman;
  connect(cman, &conn::SecuredConnectionManager::connection_status_changed, mman,
          [mman](const QString& id) { mman->on_connection_status_changed(id); });
  connect(this, &ShellWindow::database_changed, mman, [mman] { mman->on_database_changed(); });
}

// The guest, operator and administrator communicators, each with its own pool,
// none with a status or log sink of its own; their jobs drive the busy bar.
void App::create_communicators() {
  splash_->show_message("Creating Api Async Communicators");
  auto hooks = [this] {
    api::ComunicatorHooks hooks;
    hooks.get_connection = api::lookup_in(*services_.cman);
    hooks.start_inidicator = [this] { start_inidicator(); };
    hooks.stop_inidicator = [this] { stop_inidicator(); };
    return hooks;
  };
  services_.api = new api::ApiAsyncComunicator(hooks(), this);
  services_.api_oper = new api::ApiOperAsyncComunicator(hooks(), this);
  services_.api_admin = new api::ApiAdminAsyncComunicator(hooks(), this);
}

// Follows the devices the open dashboards show; its store is ready before
// the dashboards tree lists them.
void App::create_shared_sync() {
  splash_->show_message("Creating Shared Data Synchronizer");
  dashboards::SharedDataSyncOptions options;
  options.cman = services_.cman;
  options.api = services_.api;
  options.dashboards_folder = dashboards::LocalConfigDir::dashboards_root();
  services_.shared_sync = new dashboards::SharedDataSync(std::move(options), this);
  // A store that had to be replaced, or cannot be opened, is the operator's
  // business: the dashboards would otherwise just look empty.
  connect(services_.shared_sync->alerts(), &dashboards::AlertsDataSync::store_problem, this,
          [this](const QString& text) {
            auto* box =
                new QMessageBox(QMessageBox::Warning, APP_TITLE, text, QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
          });
}

void App::create_components() {
  logo_ = new LogoToolbar(this);
  addToolBar(Qt::TopToolBarArea, logo_);
  connect(logo_, &LogoToolbar::double_clicked, this, &App::add_welcome_window);
  addToolBar(Qt::TopToolBarArea, new shell::ConfigsToolbar(this));

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Before the panes: the trees are handed the services, the busy bar among them.
  busy_bar_ = new IndicatorProgressBar(central);
  services_.busy_bar = busy_bar_;
  splitter_ = new QSplitter(Qt::Horizontal, central);
  create_left_navigation();
  main_area_widget_ = new shell::MainArea(splitter_);
  connect(main_area_widget_, &shell::MainArea::main_window_changed, left_navigation_,
          &shell::LeftNavigation::main_window_changed);
  splitter_->addWidget(left_navigation_);
  splitter_->addWidget(main_area_widget_);
  splitter_->setCollapsible(0, false);
  splitter_->setCollapsible(1, false);
  splitter_->setStretchFactor(1, 5);

  layout->addWidget(splitter_);
  layout->addWidget(busy_bar_);
  setCentralWidget(central);
}

void App::create_left_navigation() {
  left_navigation_ = new shell::LeftNavigation(get_version_info().value_or(QString()), splitter_);
  left_navigation_->add_tab(new dashboards::TreeDashboards(services_, left_navigation_),
                            "Dashboards", DASHBOARDS_ICON, DASHBOARDS_COLOR);
  left_navigation_->add_tab(new devices::TreeLiveStream(services_, left_navigation_), "Realtime",
                            LIVE_ICON, LIVE_COLOR);
  left_navigation_->add_tab(new devices::TreeArchStream(services_, left_navigation_),
                            "Historical data", ARCHIVE_ICON, ARCHIVE_COLOR);
  left_navigation_->add_colour_alias(GRAFANA_COLOR, ARCHIVE_COLOR);
  auto* settings_tree = new devices::TreeSettings(services_, SETTINGS_ICON, left_navigation_);
  left_navigation_->add_tab(settings_tree, "Device management", SETTINGS_ICON, SETTINGS_COLOR);
  connect(left_navigation_, &shell::LeftNavigation::autoselect_items, settings_tree,
          &devices::TreeSettings::autoselect);
}

void App::start_inidicator(int auto_stop_sec) {
  Q_EMIT indicate_working(auto_stop_sec);
  busy_bar_->start(auto_stop_sec);
}

void App::stop_inidicator() {
  Q_EMIT indicate_stop();
  busy_bar_->stop();
}

QSize App::main_area_size() const { return main_area_widget_->size(); }

void App::collapseSplitter(bool left) {
  splitter_state_ = splitter_->saveState();
  splitter_->setSizes(left ? QList<int>{0, 1} : QList<int>{1, 0});
}

void App::restoreSplitter() { splitter_->restoreState(splitter_state_); }

void App::show_fullscreen() {
  if (isFullScreen()) {
    setWindowState(last_state_);
    if (windowState() != last_state_) showNormal();
  } else {
    last_state_ = windowState();
    showFullScreen();
  }
}

bool App::confirm_exit() {
  if (!ask_exit_question(this, APP_TITLE, timing_.exit_question)) return false;
  splash_->clear_messages();
  splash_->show();
  splash_->show_message("Closing application");
  return true;
}

void App::closeShortcut() {
  if (!confirm_exit()) return;
  in_close_sequence_ = true;
  close();
}

void App::close_without_question() {
  if (in_close_sequence_) return;
  splash_->clear_messages();
  splash_->show();
  splash_->show_message("Closing application");
  in_close_sequence_ = true;
  close();
}

void App::closeEvent(QCloseEvent* event) {
  if (!in_close_sequence_ && !confirm_exit()) {
    event->ignore();
    return;
  }
  closeApp();
  event->accept();
  // The splash is the last window left; once it goes, the process ends.
  QTimer::singleShot(0, splash_, &QWidget::close);
}

// Stops the shared objects in order, each step announced on the splash:
// running jobs, windows, the shared data synchroniser, the tunnels, the
// latency measurement and the discovery. Steps join as their subsystems land.
void App::closeApp() {
  qCInfo(LOG_APP) << "Closing application";
  splash_->show_message("Stopping all running jobs");
  main_area_widget_->stop_all_stopable();
  splash_->show_message("Closing all windows");
  main_area_widget_->close_all_widgets();
  splash_->show_message("Closing shared data synchronizer");
  services_.shared_sync->close();
  splash_->show_message("Disconnecting all opened connections");
  services_.cman->close_all(false);
  splash_->show_message("Stopping latency measurements");
  services_.mman->close_all();
  splash_->show_message("Stopping device discovery");
  services_.disco_man->close_all();
}

void App::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F11) show_fullscreen();
  event->accept();
}

void App::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_once_) return;
  shown_once_ = true;
  Q_EMIT first_shown();
}

}  // namespace corvexa
