/*
 * Runs the inputs editor window: it owns the configuration manager and connects the header's
 * buttons and the tabs to it. Loading is asynchronous: preload_configuration_files starts it and
 * on_cache_reloaded fills the list and ends the busy state. Saving works the same way, from
 * send_configuration to on_uploaded. Refreshing asks first, drops the cached state and then loads
 * again. stop() ends the parts that use the manager before the manager goes.
 */
#include "inputs/editor/inputs_management.h"

#include <QTimer>
#include <algorithm>

#include "config/config_constants.h"
#include "config/configuration_manager.h"
#include "config/disconnect_signals.h"
#include "config/expert_viewer_widget.h"
#include "config/logfile_viewer_widget.h"
#include "config/status_messages_widget.h"
#include "core/settings.h"
#include "inputs/editor/busy_push_button.h"
#include "inputs/editor/input_tile_data.h"
#include "inputs/editor/inputs_editor_header.h"
#include "inputs/editor/inputs_management_editor_widget.h"
#include "inputs/inputs_logging.h"

namespace corvexa::inputs {

namespace {

// Fills in only the callbacks left empty, so a caller can replace a single dialog and keep the
// real ones for the rest.
InputsEditorOptions with_defaults(InputsEditorOptions options) {
  const InputsEditorDialogs real = default_inputs_editor_dialogs();
  if (!options.dialogs.question) options.dialogs.question = real.question;
  if (!options.dialogs.warning) options.dialogs.warning = real.warning;
  if (!options.dialogs.collisions) options.dialogs.collisions = real.collisions;
  return options;
}

}  // namespace

InputsManagement::InputsManagement(const QJsonObject& config,
                                   api::ApiOperAsyncComunicator* api_oper,
                                   api::ApiAdminAsyncComunicator* api_admin, const QString& icon,
                                   const shell::AppServices& services, InputsEditorOptions options)
    : SettingsMainAreaWindow(config, icon, false),
      services_(services),
      options_(with_defaults(std::move(options))),
      manager_(new config::ConfigurationManager(config, api_oper, QString::fromLatin1(CONFIG_TOOL),
                                                this, api_admin, {}, this)) {
  // The manager is created in the initialiser list because the tabs are handed it when they are
  // made. The preload comes last: it uses header_, which get_header_widget sets, and its answer
  // needs the connections above.
  build();
  connect(manager_, &config::ConfigurationManager::local_cache_reloaded, this,
          &InputsManagement::on_cache_reloaded);
  connect(manager_, &config::ConfigurationManager::configuration_uploaded, this,
          &InputsManagement::on_uploaded);
  preload_configuration_files();
}

InputsManagement::~InputsManagement() { stop(); }

QWidget* InputsManagement::get_header_widget() {
  header_ = new InputsEditorHeader(config(), options_.busy_minimum, this);
  connect(header_, &InputsEditorHeader::save_requested, this,
          [this] { send_configuration(false); });
  connect(header_, &InputsEditorHeader::refresh_requested, this,
          [this] { reload_configuration(false); });
  return header_;
}

QList<config::SettingsMainAreaWindow::InitialTab> InputsManagement::get_initial_tabs() {
  journal_ = new config::StatusMessagesWidget(this);
  editor_ =
      new InputsManagementEditorWidget({manager_, options_.open_assistant}, services_,
                                       config().value("id").toString(), options_.dialogs, this);
  QList<InitialTab> tabs{
      {editor_, tr("Inputs management"), QString::fromLatin1(config::ICON_INPUTS)}};
  const ExpertTabs expert = append_expert_tabs(tabs, journal_, manager_,
                                               {QString::fromLatin1(LOG_PREFIX)}, services_.api);
  // Kept so that stop() can also end the expert viewer's use of the manager.
  expert_ = expert.expert;
  logs_ = expert.logs;
  return tabs;
}

double InputsManagement::create_unique_id() { return shell::MainAreaWindow::create_unique_id(); }

void InputsManagement::close_tab_widget(int index) { _close_tab(index); }

// Does nothing until get_initial_tabs has created the journal.
void InputsManagement::add_status_message(const QString& text) {
  if (journal_) journal_->add_status_message(text);
}

void InputsManagement::preload_configuration_files() {
  if (!manager_) return;
  start_working_indicator();
  header_->refresh_button()->set_busy();
  // Returns before the files are there; the working indicator and the busy button stay on until
  // on_cache_reloaded.
  manager_->reload_local_cache_async({manager_->get_configuration_streams_folder()},
                                     {manager_->get_configuration_limits_fullname()});
}

void InputsManagement::on_cache_reloaded() {
  if (!manager_) return;
  stop_working_indicator();
  reload_inputs_list();
  QString problem;
  // Called only for its problem text, which goes to the journal; the limit itself is read again by
  // the list when it needs it.
  read_device_input_limit(*manager_, &problem);
  if (!problem.isEmpty()) add_status_message(problem);
  add_status_message(tr("Configuration loaded"));
  header_->refresh_finished();
  // With the window as context the timer does not fire once the window is destroyed. The stopped_
  // test covers a window that has been stopped but still exists.
  QTimer::singleShot(options_.collision_check_delay, this, [this] {
    if (!stopped_ && options_.dialogs.collisions) options_.dialogs.collisions(this, config());
  });
  Q_EMIT inputs_loaded();
}

void InputsManagement::reload_inputs_list() {
  if (editor_) editor_->initial_reload_inputs_list();
}

// Uploads the stream files the manager lists plus the files created locally. A name in both lists
// is sent once, and the created ones are sorted so that they are added in a fixed order.
void InputsManagement::send_configuration(bool) {
  if (!manager_) return;
  header_->save_button()->set_busy();
  QStringList names = manager_->get_configuration_streams_upload_filenames();
  QStringList created(manager_->local_files_created().begin(),
                      manager_->local_files_created().end());
  std::sort(created.begin(), created.end());
  for (const QString& name : std::as_const(created))
    if (!names.contains(name)) names << name;
  try {
    manager_->conf_batch_upload(names, {});
  } catch (const config::UploadAssemblyError& error) {
    // The upload could not be put together, so the button's busy state is ended here instead of in
    // on_uploaded.
    add_status_message(QStringLiteral("ERROR device reconfiguration: %1").arg(error.what()));
    header_->save_finished();
  }
}

// The result is not looked at: the button is released after a failed upload as well as a
// successful one.
void InputsManagement::on_uploaded(bool) { header_->save_finished(); }

void InputsManagement::reload_configuration(bool) {
  if (!manager_) return;
  header_->refresh_button()->set_busy();
  // The dialog blocks until it is answered. No is the default button, and any answer but Yes
  // releases the Refresh button and keeps the changes.
  const auto answer = options_.dialogs.question(
      this, tr("Reload confirmation"), tr("Your current changes will be lost, are you sure?"),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer != QMessageBox::Yes) {
    header_->refresh_finished();
    return;
  }
  // The editor lets go of its streams before the cache behind them is emptied; only then does
  // loading start again.
  editor_->forget_streams();
  manager_->clear_cached_configs();
  preload_configuration_files();
}

// Can be called more than once, as the destructor calls it too. The flag is set first, so a second
// call returns at once and a pending collision check does nothing.
void InputsManagement::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (editor_) editor_->stop();
  if (expert_) expert_->stop();
  if (manager_) {
    config::disconnect_signals(manager_.data(), &config::ConfigurationManager::local_cache_reloaded,
                               this, &InputsManagement::on_cache_reloaded);
    // The manager goes last and by deferred deletion, so the editor and the expert viewer have
    // stopped while it still exists, and a signal of its own that is being delivered can finish.
    manager_->deleteLater();
  }
}

// Takes both communicators from the services, so a caller needs only the services, the device
// record and an icon.
InputsManagement* make_inputs_management(const shell::AppServices& services,
                                         const QJsonObject& config, const QString& icon,
                                         InputsEditorOptions options) {
  return new InputsManagement(config, services.api_oper, services.api_admin, icon, services,
                              std::move(options));
}

}  // namespace corvexa::inputs
