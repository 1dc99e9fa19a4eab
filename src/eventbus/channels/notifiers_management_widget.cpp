/*
 * Joins the channel list, its model and the tabs, and carries out adding, cloning and deleting on
 * the cached channel file. A selected row goes through select_channel_config to both the settings
 * tab and the tester, so they are given the same section. The manager's signals drive the list: a
 * loaded channel file rebuilds the model, a changed section refreshes that section, and the count
 * is updated after either. Adding and cloning rely on that path through create_section, while
 * deleting names this widget as the origin and updates the list directly.
 */
#include "eventbus/channels/notifiers_management_widget.h"

#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "core/settings.h"
#include "eventbus/channels/channel_list_model.h"
#include "eventbus/channels/channel_list_widget.h"
#include "eventbus/channels/channel_settings_tab.h"
#include "eventbus/channels/channel_tester_tab.h"
#include "eventbus/channels/channel_types.h"
#include "eventbus/channels/failed_notifications_tab.h"
#include "eventbus/channels/notify_settings_source.h"
#include "eventbus/rules/alert_categories.h"
#include "shell/help_browser.h"
#include "widgets/stylable.h"

namespace corvexa::eventbus {
namespace {

constexpr int LIST_STRETCH = 3;
constexpr int TABS_STRETCH = 2;

// Fills each missing callback on its own, so a caller can replace one dialog and keep the other
// defaults.
NotifiersManagementOptions with_defaults(NotifiersManagementOptions options) {
  const NotifiersDialogs defaults = default_notifiers_dialogs();
  if (!options.dialogs.ask_new_channel) options.dialogs.ask_new_channel = defaults.ask_new_channel;
  if (!options.dialogs.confirm) options.dialogs.confirm = defaults.confirm;
  if (!options.expert_mode) options.expert_mode = [] { return is_expert_mode(); };
  if (!options.notify_settings) options.notify_settings = notify_settings_from_console;
  return options;
}

}  // namespace

// The initialisers run in the order the members are declared: options_ must be complete before
// tester_ takes its settings source, and model_ must exist before list_ is built on it.
NotifiersManagementWidget::NotifiersManagementWidget(QWidget* parent,
                                                     config::StatusMessagesView* status,
                                                     config::ConfigurationManager* manager,
                                                     NotifiersManagementOptions options)
    : QWidget(parent),
      status_(status),
      manager_(manager),
      options_(with_defaults(std::move(options))),
      model_(new ChannelListModel(manager, this)),
      list_(new ChannelListWidget(model_, this)),
      tabs_(new QTabWidget(this)),
      settings_(new ChannelSettingsTab(manager, this)),
      failed_(new FailedNotificationsTab(manager, this)),
      tester_(new ChannelTesterTab(manager, options_.notify_settings, this)) {
  // These calls fix the tab order: settings 0, failed notifications 1, tester 2, help 3.
  // tester_selected depends on the 2.
  tabs_->addTab(settings_, get_stylable_icon(icon_name()), tr("Notification settings"));
  tabs_->addTab(failed_, get_stylable_icon("problem_FILL0_wght400_GRAD0_opsz48.svg"),
                tr("Failed notifications settings"));
  tabs_->addTab(tester_, get_stylable_icon("alert_tester.svg"), tr("Tester settings"));
  tabs_->addTab(new shell::HelpBrowserStyled(QString::fromLatin1(HELP_KEY), this), tr("Help"));
  auto* splitter = new QSplitter(this);
  splitter->addWidget(list_);
  splitter->addWidget(tabs_);
  splitter->setStretchFactor(0, LIST_STRETCH);
  splitter->setStretchFactor(1, TABS_STRETCH);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);

  connect(list_->add_button(), &QPushButton::clicked, this,
          &NotifiersManagementWidget::add_channel);
  connect(list_->clone_button(), &QPushButton::clicked, this,
          &NotifiersManagementWidget::clone_channel);
  connect(list_->delete_button(), &QPushButton::clicked, this,
          &NotifiersManagementWidget::delete_channel);
  connect(list_, &ChannelListWidget::section_selected, this,
          &NotifiersManagementWidget::select_channel_config);
  connect(settings_, &ChannelSettingsTab::tester_selected, this,
          &NotifiersManagementWidget::tester_selected);
  connect(manager_, &config::ConfigurationManager::configuration_file_loaded, this,
          &NotifiersManagementWidget::on_file_loaded);
  connect(manager_, &config::ConfigurationManager::configuration_changed, this,
          &NotifiersManagementWidget::on_configuration_changed);
  // The event-bus window may have loaded the channel file before building this tab.
  if (manager_->cached_names().contains(channels_name())) on_file_loaded(channels_name());
}

void NotifiersManagementWidget::stop() { failed_->stop(); }

QString NotifiersManagementWidget::channels_name() const {
  return manager_->get_configuration_notif_channels();
}

// Fetched anew on each use rather than kept, and may be null, which create_section, clone_channel
// and delete_channel test for.
config::RawConfigParserNotifable* NotifiersManagementWidget::channels() const {
  return manager_->get_configuration(channels_name());
}

void NotifiersManagementWidget::select_channel_config(const QString& section) {
  settings_->select_channel_config(section);
  tester_->select_channel_config(section);
}

void NotifiersManagementWidget::tester_selected() { tabs_->setCurrentIndex(2); }

// The manager also handles the failed-notification file, so the name is checked before the model
// is rebuilt.
void NotifiersManagementWidget::on_file_loaded(const QString& name) {
  if (name != channels_name()) return;
  model_->rebuild();
  list_->update_count();
}

// delete_channel passes this widget as the origin to have its own notice skipped here, since it
// rebuilds the model itself.
void NotifiersManagementWidget::on_configuration_changed(const QString& name,
                                                         const QString& section, QObject* origin) {
  if (name != channels_name() || origin == this) return;
  model_->refresh_section(section);
  list_->update_count();
}

QString NotifiersManagementWidget::create_section(const QString& type_key,
                                                  const QList<QPair<QString, QString>>& entries) {
  config::RawConfigParserNotifable* doc = channels();
  // The empty result tells add_channel and clone_channel that there is no channel file to write to
  // and no row to select.
  if (!doc) return {};
  const QString section = next_channel_section(doc->sections(), type_key);
  doc->add_section(section);
  for (const auto& [key, value] : entries) doc->set(section, key, value);
  // Sent once, after the last key is set, so listeners find the section complete. The null origin
  // lets this widget's own handler act on it too and refresh the model for the new section.
  doc->notify_changed(section, nullptr);
  return section;
}

// Searches by section and not by name, because a clone shares its name with its source. With
// `this` as the timer's context, the call is dropped if the widget is destroyed first.
void NotifiersManagementWidget::select_new_row_later(const QString& section) {
  QTimer::singleShot(options_.select_new_row_delay, this,
                     [this, section] { list_->select_section(section); });
}

void NotifiersManagementWidget::add_channel() {
  // expert_mode is called on each add, so a change of mode shows in the next dialog.
  const std::optional<NewChannelChoice> choice =
      options_.dialogs.ask_new_channel(this, offered_channel_types(options_.expert_mode()));
  // Covers an answer without a choice and also a key that names no known type, such as the empty
  // one from an empty type list.
  if (!choice || !find_channel_type(choice->type_key)) return;
  const QString section =
      create_section(choice->type_key, {{CHANNEL_NAME_KEY, choice->name},
                                        {CHANNEL_ENABLED_KEY, QStringLiteral("1")},
                                        {CHANNEL_ROUTING_KEY, all_alert_types_text()}});
  if (!section.isEmpty()) select_new_row_later(section);
}

void NotifiersManagementWidget::clone_channel() {
  const QString source = list_->current_section();
  config::RawConfigParserNotifable* doc = channels();
  if (source.isEmpty() || !doc || !doc->has_section(source)) return;
  const QString name = doc->get(source, CHANNEL_NAME_KEY, QString());
  if (!options_.dialogs.confirm(this, tr("Action confirmation"),
                                tr("Clone this channel?") + QLatin1Char('\n') + name))
    return;
  // The copy gets a number of its own: with email_1 and email_2 present, a clone of email_1
  // becomes email_3. The entries are taken over as they are, the channel name with them.
  const QString copy = create_section(section_type_key(source), doc->items(source));
  if (!copy.isEmpty()) select_new_row_later(copy);
}

void NotifiersManagementWidget::delete_channel() {
  const QString section = list_->current_section();
  config::RawConfigParserNotifable* doc = channels();
  if (section.isEmpty() || !doc || !doc->has_section(section)) return;
  const QString name = doc->get(section, CHANNEL_NAME_KEY, QString());
  // The file is untouched up to this question, so declining leaves both the section and the
  // selection as they were.
  if (!options_.dialogs.confirm(this, tr("Delete confirmation"),
                                tr("Do you want to delete?") + QLatin1Char('\n') + name))
    return;
  // Both tabs are moved off the section before it is removed, so neither is left working on a
  // channel that is gone.
  select_channel_config({});
  doc->remove_section(section);
  doc->notify_changed(section, this);
  model_->rebuild();
  list_->update_count();
  list_->clear_selection();
}

}  // namespace corvexa::eventbus
