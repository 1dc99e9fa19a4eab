/*
 * Runs one device's settings window around a configuration manager that it creates and winds down
 * itself. The users tab reaches the device through an adapter over that manager and reports into
 * the journal set in the options. The constructor builds the tabs, connects the reload signal and
 * then starts loading; the working indicator runs until that signal arrives. After stop() neither
 * a new load nor a late signal has any effect.
 */
#include "system/window/system_management.h"

#include <QLabel>
#include <QTabWidget>

#include "config/disconnect_signals.h"
#include "config/status_messages_widget.h"
#include "shell/window_openers.h"
#include "system/users/users_management_editor_widget.h"
#include "system/users/users_operations.h"

namespace corvexa::system {

SystemManagement::SystemManagement(const QJsonObject& config, const shell::AppServices& services,
                                   const QString& icon, UsersOptions options)
    : SettingsMainAreaWindow(config, icon, false),
      services_(services),
      options_(std::move(options)),
      manager_(new config::ConfigurationManager(config, services.api_oper,
                                                QString::fromLatin1(CONFIG_TOOL), this,
                                                services.api_admin, {}, this)),
      users_operations_(std::make_unique<ManagerUsersOperations>(manager_)) {
  // Must be set before the tabs are built, because get_initial_tabs hands options_ to the users
  // tab. A journal given by the caller wins over the window's own.
  if (!options_.journal)
    options_.journal = [this](const QString& line) { add_status_message(line); };
  // Loading refreshes users_, which get_initial_tabs creates, so the tabs have to exist before
  // preload_configuration_files runs.
  build();
  connect(manager_, &config::ConfigurationManager::local_cache_reloaded, this,
          &SystemManagement::on_cache_reloaded);
  preload_configuration_files();
}

SystemManagement::~SystemManagement() { stop(); }

QWidget* SystemManagement::get_header_widget() {
  const QString name = config().value(QLatin1String("name")).toString();
  // The label shows rich text, so the name is escaped; otherwise a name holding "<b>" would be
  // taken as markup.
  auto* header =
      new QLabel(QStringLiteral("<h3>%1</h3>%2")
                     .arg((name.isEmpty() ? QStringLiteral("unknown") : name).toHtmlEscaped(),
                          tr("system settings")),
                 this);
  return header;
}

double SystemManagement::create_unique_id() { return shell::MainAreaWindow::create_unique_id(); }

QList<config::SettingsMainAreaWindow::InitialTab> SystemManagement::get_initial_tabs() {
  // It records from the start; the expert tabs will show it.
  journal_ = new config::StatusMessagesWidget(this);
  // As a child widget outside any layout it would otherwise appear on top of the window's content.
  journal_->hide();
  users_ = new UsersManagementEditorWidget(users_operations_.get(), options_, this);
  return {{users_, tr(UsersManagementEditorWidget::WINDOW_NAME),
           QString::fromLatin1(UsersManagementEditorWidget::ICON_MANAGE_USERS)}};
}

void SystemManagement::close_tab_widget(int index) {
  // Compares the widget and not the index, so the rule holds wherever the users tab stands.
  if (tabs()->widget(index) != users_) _close_tab(index);
}

void SystemManagement::add_status_message(const QString& text) {
  if (journal_) journal_->add_status_message(text);
}

void SystemManagement::preload_configuration_files() {
  if (!manager_ || stopped_) return;
  start_working_indicator();
  users_->refresh();
  manager_->reload_local_cache_async({QString::fromLatin1(NETWORK_FILES)});
}

void SystemManagement::on_cache_reloaded() {
  if (stopped_) return;
  stop_working_indicator();
  add_status_message(tr("Configuration loaded"));
  Q_EMIT configuration_loaded();
}

void SystemManagement::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (users_) users_->stop();
  if (manager_) {
    config::disconnect_signals(manager_.data(), &config::ConfigurationManager::local_cache_reloaded,
                               this, &SystemManagement::on_cache_reloaded);
    // Deletion waits for the event loop, so stop() may run while the manager is still emitting a
    // signal.
    manager_->deleteLater();
  }
}

void register_system_window_class(UsersOptions options) {
  shell::register_window_class(
      shell::SYSTEM_WINDOW_CLASS,
      [options = std::move(options)](const shell::AppServices& services, const QJsonObject& config,
                                     const QString& icon) -> shell::MainAreaWindow* {
        return new SystemManagement(config, services, icon, options);
      });
}

}  // namespace corvexa::system
