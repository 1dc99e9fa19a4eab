/*
 * Runs the window that edits one pipeline. The constructor creates the configuration manager, the
 * rules object and then the header and first tabs, and starts loading; on_cache_reloaded() fetches
 * the documents, and send_configuration() uploads the result, with on_uploaded() ending the busy
 * header. Analytics and model editors open later as tabs, found again by the type and attributes
 * that tag() stores on a tab's widget. Delayed callbacks test stopped_, the status answer a
 * guarded pointer, and stop() sets that flag before it shuts down the header, the editors, the
 * rules and the manager.
 */
#include "pipelines/editor/pipeline_management.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "api/api_async_comunicator.h"
#include "config/configuration_manager.h"
#include "config/disconnect_signals.h"
#include "config/expert_viewer_widget.h"
#include "config/logfile_viewer_widget.h"
#include "config/status_messages_widget.h"
#include "core/settings.h"
#include "pipelines/analytics/analytics_management.h"
#include "pipelines/analytics/analytics_replication.h"
#include "pipelines/editor/pipeline_default_values_and_rules.h"
#include "pipelines/editor/pipeline_header.h"
#include "pipelines/editor/pipeline_management_editor_widget.h"
#include "pipelines/models/detection_model_editor_widget.h"
#include "pipelines/pipelines_logging.h"
#include "shell/help_browser.h"
#include "shell/window_openers.h"

namespace corvexa::pipelines {

using config::PipelineLeftTabs;

namespace {

constexpr const char* W_TYPE = "w_type";
constexpr const char* ATTRIBUTES = "attributes";
constexpr const char* ANALYTICS_STREAM_ATTR = "stream_name";

// Fills only the members left empty, so a test can replace one dialog and keep the other.
PipelineEditorOptions with_defaults(PipelineEditorOptions options) {
  const PipelineEditorDialogs real = default_pipeline_editor_dialogs();
  if (!options.dialogs.question) options.dialogs.question = real.question;
  if (!options.dialogs.collisions) options.dialogs.collisions = real.collisions;
  if (!options.open_settings_window) options.open_settings_window = &shell::open_settings_window;
  return options;
}

void tag(QWidget* widget, PipelineLeftTabs type, const QVariantMap& attributes = {}) {
  widget->setProperty(W_TYPE, static_cast<int>(type));
  widget->setProperty(ATTRIBUTES, attributes);
}

}  // namespace

PipelineManagement::PipelineManagement(const QJsonObject& config,
                                       api::ApiOperAsyncComunicator* api_oper, const QString& icon,
                                       const shell::AppServices& services,
                                       PipelineEditorOptions options)
    : SettingsMainAreaWindow(config, icon, true),
      services_(services),
      options_(with_defaults(std::move(options))),
      manager_(new config::ConfigurationManager(config, api_oper, QString::fromLatin1(CONFIG_TOOL),
                                                this, nullptr, pipeline_id(), this)) {
  // Before any widget: the widgets must see documents already corrected.
  rules_ = new PipelineDefaultValuesAndRules(manager_, this);
  // The header and the first tabs are made with manager_, so build() has to follow its creation;
  // the count below needs the tabs to exist.
  build();
  // Only the tabs opened later (analytics and model editors) can be closed.
  initial_tab_count_ = tabs()->count();
  for (int index = 0; index < initial_tab_count_; ++index) {
    // Either side may hold the close button, depending on the platform's style.
    tabs()->tabBar()->setTabButton(index, QTabBar::RightSide, nullptr);
    tabs()->tabBar()->setTabButton(index, QTabBar::LeftSide, nullptr);
  }
  connect(manager_, &config::ConfigurationManager::local_cache_reloaded, this,
          &PipelineManagement::on_cache_reloaded);
  connect(manager_, &config::ConfigurationManager::configuration_uploaded, this,
          &PipelineManagement::on_uploaded);
  preload_configuration_files();
}

PipelineManagement::~PipelineManagement() { stop(); }

// Goes through QVariant so that a numeric id works as well: 3 gives "3", where
// QJsonValue::toString() would give an empty string.
QString PipelineManagement::pipeline_id() const {
  return config().value("pipeline").toVariant().toString();
}

QString PipelineManagement::service_name() const {
  return QStringLiteral("ai-deepstream@") + pipeline_id();
}

QWidget* PipelineManagement::get_header_widget() {
  header_ = new PipelineHeader(
      config(), manager_, options_.status_times, options_.busy_minimum,
      [this](std::function<void(const QString&)> answer) {
        get_pipeline_running_status(std::move(answer));
      },
      this);
  connect(header_, &PipelineHeader::save_requested, this, &PipelineManagement::send_configuration);
  connect(header_, &PipelineHeader::config_requested, this,
          [this] { show_right_tab(config::PipelineRightTabs::CONFIG); });
  return header_;
}

QList<config::SettingsMainAreaWindow::InitialTab> PipelineManagement::get_initial_tabs() {
  journal_ = new config::StatusMessagesWidget(this);
  PipelineTabsContext context;
  context.manager = manager_;
  context.host = this;
  context.device = config();
  // Both reloads end in preload_configuration_files(); only the second asks the operator and drops
  // the cache.
  context.reload_keeping_changes = [this] { reload_configuration(true); };
  context.reload_discarding_changes = [this] { reload_configuration(false); };
  editor_ = new PipelineManagementEditorWidget(context, options_.right_panel,
                                               options_.open_settings_window, this);
  tag(editor_, PipelineLeftTabs::MAIN);
  QList<InitialTab> tabs{
      {editor_, tr("Pipeline editor"), QString::fromLatin1(config::ICON_DASHBOARD)}};
  const QString id = pipeline_id();
  const ExpertTabs expert = append_expert_tabs(
      tabs, journal_, manager_, {"deepstream/" + id, "backend/rec-pipelines/" + id}, services_.api);
  expert_ = expert.expert;
  logs_ = expert.logs;
  if (expert_)
    for (QWidget* widget : {static_cast<QWidget*>(journal_), static_cast<QWidget*>(expert_),
                            static_cast<QWidget*>(logs_)})
      tag(widget, PipelineLeftTabs::EXPERT);
  return tabs;
}

double PipelineManagement::create_unique_id() { return shell::MainAreaWindow::create_unique_id(); }

void PipelineManagement::add_status_message(const QString& text) {
  if (journal_) journal_->add_status_message(text);
}

// -- loading

void PipelineManagement::preload_configuration_files() {
  if (!manager_) return;
  start_working_indicator();
  manager_->reload_local_cache_async({manager_->get_configuration_pipeline_folder(),
                                      manager_->get_configuration_streams_folder(),
                                      manager_->get_configuration_models_folder(),
                                      QString::fromLatin1(config::DEFAULT_MODELS_LABELS)});
}

void PipelineManagement::on_cache_reloaded() {
  // A reload begun earlier can end after stop(), when the widgets must not be filled any more.
  if (!manager_ || stopped_) return;
  stop_working_indicator();
  // Each announcement fills the widgets; the analytics file's counts need
  // the inputs of the pipeline file, so that one comes first.
  manager_->get_configuration(manager_->get_configuration_pipeline_fullname());
  manager_->get_configuration(manager_->get_configuration_analytics_fullname());
  // Runs on every reload, once both documents have been asked for; streams beyond the device's
  // limit come back in the report and are named in the journal.
  const ReplicationReport report = re_replicate_all_shadow_configs(this, manager_);
  if (!report.beyond_limit.isEmpty())
    add_status_message(tr("Analytics not applied to streams beyond the device's limit: %1")
                           .arg(report.beyond_limit.join(", ")));
  add_status_message(tr("Configuration loaded"));
  QTimer::singleShot(options_.collision_check_delay, this, [this] {
    // Tested again, as the window can be stopped during the delay; a destroyed window is covered
    // by passing this to the timer.
    if (!stopped_ && options_.dialogs.collisions) options_.dialogs.collisions(this, config());
  });
  Q_EMIT configuration_loaded();
}

void PipelineManagement::reload_configuration(bool preserve_current) {
  if (!manager_) return;
  // Keeping changes needs no question: cache and open tabs stay as they are. Otherwise any answer
  // but Yes leaves everything untouched.
  if (!preserve_current) {
    const auto answer = options_.dialogs.question(
        this, tr("Reload confirmation"), tr("Your current changes will be lost, are you sure?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    manager_->clear_cached_configs();
    close_later_tabs();
  }
  preload_configuration_files();
}

// -- saving

void PipelineManagement::send_configuration(bool restart_pipeline) {
  if (!manager_) return;
  // Set before the upload starts, so that a second click cannot start another one; on_uploaded()
  // ends it.
  header_->set_busy();
  api::ServicesToOperate services;
  if (restart_pipeline) services.append({service_name(), QStringLiteral("restart")});
  try {
    manager_->conf_batch_upload(manager_->get_configuration_pipeline_upload_filenames(), services);
  } catch (const config::UploadAssemblyError& error) {
    // No upload signal can be counted on after this exception, so the busy state is ended here.
    add_status_message(QStringLiteral("ERROR device reconfiguration: %1").arg(error.what()));
    header_->finish_busy();
  }
}

// The result is ignored: a failed upload must free the buttons too, or the operator could not save
// again.
void PipelineManagement::on_uploaded(bool) {
  if (header_) header_->finish_busy();
}

// -- status

void PipelineManagement::get_pipeline_running_status(std::function<void(const QString&)> callback) {
  Q_EMIT pipeline_run_check();
  // The answer may arrive after the window is gone. The lambda holds a guarded pointer and tests
  // it before it emits or calls the callback.
  QPointer<PipelineManagement> self(this);
  auto answer = [self, callback = std::move(callback)](const QString& status) {
    if (!self) return;
    Q_EMIT self->pipeline_run_status(status);
    if (callback) callback(status);
  };
  // Without an api the same lambda answers at once, so listeners still get a status after
  // pipeline_run_check() and the caller is not left waiting.
  if (!services_.api) {
    answer(QStringLiteral("status not retrieved"));
    return;
  }
  services_.api->pipeline_status(answer, config(), pipeline_id());
}

// -- tabs

void PipelineManagement::show_right_tab(config::PipelineRightTabs tab) {
  if (editor_) editor_->show_right_tab(tab);
}

// Compares only the attributes asked for: a tab may carry more, and an empty map matches the first
// tab of the type. For analytics with stream_name "cam1", a tab tagged "cam2" is passed over.
// Returns -1 when nothing fits.
int PipelineManagement::find_left_tab(PipelineLeftTabs type, const QVariantMap& attributes) const {
  for (int index = 0; index < tabs()->count(); ++index) {
    const QWidget* widget = tabs()->widget(index);
    if (widget->property(W_TYPE).toInt() != static_cast<int>(type)) continue;
    const QVariantMap own = widget->property(ATTRIBUTES).toMap();
    bool same = true;
    for (auto it = attributes.begin(); it != attributes.end() && same; ++it)
      same = own.contains(it.key()) && own.value(it.key()) == it.value();
    if (same) return index;
  }
  return -1;
}

// An open tab is brought to the front at once; a new one is made after a delay, with type and
// attributes copied into the lambda because the caller's map may be gone by then.
void PipelineManagement::show_left_tab(PipelineLeftTabs type, const QVariantMap& attributes) {
  const int existing = find_left_tab(type, attributes);
  if (existing >= 0) {
    tabs()->setCurrentIndex(existing);
    return;
  }
  QTimer::singleShot(options_.tab_creation_delay, this,
                     [this, type, attributes] { create_left_tab(type, attributes); });
}

void PipelineManagement::create_left_tab(PipelineLeftTabs type, const QVariantMap& attributes) {
  // The window may have been stopped during the delay; an editor made now would miss the round in
  // which stop() ends the open ones.
  if (stopped_ || !manager_) return;
  // Two clicks within the delay ask twice; the second finds the first's tab.
  const int existing = find_left_tab(type, attributes);
  if (existing >= 0) {
    tabs()->setCurrentIndex(existing);
    return;
  }
  if (type == PipelineLeftTabs::ANALYTICS) {
    const QString stream = attributes.value(ANALYTICS_STREAM_ATTR).toString();
    auto* widget = new AnalyticsManagement(tabs(), this, manager_, stream);
    add_left_tab(widget, type, attributes, tr("Analytics on %1").arg(stream),
                 config::ICON_ANALYTICS);
  } else if (type == PipelineLeftTabs::DETECTION_MODEL) {
    const QString reference = attributes.value(MODEL_NAME_ATTR).toString();
    auto* widget = new DetectionModelEditorWidget(tabs(), this, manager_, reference);
    add_left_tab(widget, type, attributes, widget->title(), config::ICON_DETECTIONS);
  } else {
    qCDebug(LOG_PIPELINES) << "no tab is made for the left tab type" << static_cast<int>(type);
  }
}

int PipelineManagement::add_left_tab(QWidget* widget, PipelineLeftTabs type,
                                     const QVariantMap& attributes, const QString& title,
                                     const char* icon) {
  // Without the tag find_left_tab() could not recognise the tab, and the next request would open a
  // second one.
  tag(widget, type, attributes);
  const int index = add_tab(widget, title, QString::fromLatin1(icon));
  tabs()->setCurrentIndex(index);
  return index;
}

void PipelineManagement::stop_tab_widget(QWidget* widget) {
  if (auto* analytics = qobject_cast<AnalyticsManagement*>(widget))
    analytics->stop();
  else if (auto* model = qobject_cast<DetectionModelEditorWidget*>(widget))
    model->stop();
}

void PipelineManagement::close_tab_widget(int index) {
  QWidget* widget = tabs()->widget(index);
  // The main editor is refused here; an index out of range gives a null widget.
  if (!widget || widget == editor_) return;
  if (widget == expert_) expert_->stop();
  stop_tab_widget(widget);
  _close_tab(index);
}

// Goes from the last tab down, because closing one shifts the indexes after it: with 4 initial
// tabs and 6 in all, it closes 5, then 4, and leaves 0 to 3.
void PipelineManagement::close_later_tabs() {
  for (int index = tabs()->count() - 1; index >= initial_tab_count_; --index)
    close_tab_widget(index);
}

QWidget* PipelineManagement::create_help_page(const QString& help_key, QWidget* parent) {
  return new shell::HelpBrowserStyled(help_key, parent);
}

AnalyticsDialogs PipelineManagement::analytics_dialogs() { return default_analytics_dialogs(this); }

// -- stopping

void PipelineManagement::stop() {
  // The destructor calls stop() too, so a second call has to do nothing.
  if (stopped_) return;
  stopped_ = true;
  if (header_) header_->stop();
  if (editor_) editor_->stop();
  for (int index = initial_tab_count_; index < tabs()->count(); ++index)
    stop_tab_widget(tabs()->widget(index));
  if (expert_) expert_->stop();
  // Deleted at once, so that it no longer reacts to the manager, which lives on until the event
  // loop runs.
  delete rules_;
  rules_ = nullptr;
  if (manager_) {
    config::disconnect_signals(manager_.data(), &config::ConfigurationManager::local_cache_reloaded,
                               this, &PipelineManagement::on_cache_reloaded);
    // Deferred deletion lets a manager call that is still on the stack finish first.
    manager_->deleteLater();
  }
}

PipelineManagement* make_pipeline_management(const shell::AppServices& services,
                                             const QJsonObject& config, const QString& icon,
                                             PipelineEditorOptions options) {
  return new PipelineManagement(config, services.api_oper, icon, services, std::move(options));
}

}  // namespace corvexa::pipelines
