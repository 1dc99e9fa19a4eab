/*
 * Puts the rule list and a set of tabs side by side and passes events between them. A choice in
 * the list goes through select_alert() to the tabs that load a rule, and the event mode reported
 * by the settings tab decides which template tabs are enabled. Adding, cloning and deleting go to
 * the rule store; a new rule is then selected by name after a short delay. Tabs are reached by
 * fixed index, so build_tabs() and the index constants must agree.
 */
#include "eventbus/alerts/alerts_management_widget.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

#include "eventbus/alerts/alert_creation_dialog.h"
#include "eventbus/alerts/alert_list_model.h"
#include "eventbus/alerts/alert_list_panel.h"
#include "eventbus/alerts/alert_settings_tab.h"
#include "eventbus/alerts/alert_template_tab.h"
#include "eventbus/alerts/alert_tester_tab.h"
#include "eventbus/eventbus_logging.h"
#include "shell/help_browser.h"
#include "widgets/stylable.h"

namespace corvexa::eventbus {
namespace {

constexpr int SETTINGS_TAB = 0;
// Follows the addTab() order in build_tabs(): settings 0, templates 1 to 3, tester 4. Outside
// expert mode index 4 is the Help tab.
constexpr int TESTER_TAB = 4;
constexpr const char* HELP_KEY = "system_eventbus_alerts";

}  // namespace

// The parameter is moved from in the initializer list, so the body uses options_. completed() has
// given its expert_mode a value, which build_tabs() dereferences.
AlertsManagementWidget::AlertsManagementWidget(config::ConfigurationManager* manager,
                                               AlertsManagementOptions options, QWidget* parent)
    : QWidget(parent), manager_(manager), options_(completed(std::move(options))), store_(manager) {
  auto* layout = new QHBoxLayout(this);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  model_ = new AlertListModel(manager_, this);
  list_ = new AlertListPanel(model_, splitter);
  splitter->addWidget(list_);
  tabs_ = new QTabWidget(splitter);
  splitter->addWidget(tabs_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  layout->addWidget(splitter);
  // Must come before the list's signals are connected: select_alert() and the placeholder lambda
  // below use settings_ and all three template pointers without a null check.
  build_tabs();
  connect(list_, &AlertListPanel::rule_chosen, this, &AlertsManagementWidget::select_alert);
  connect(list_, &AlertListPanel::add_requested, this, &AlertsManagementWidget::add_alert);
  connect(list_, &AlertListPanel::clone_requested, this, &AlertsManagementWidget::clone_alert);
  connect(list_, &AlertListPanel::delete_requested, this, &AlertsManagementWidget::delete_alert);
  QTimer::singleShot(options_.placeholder_delay, this, [this] {
    settings_->set_rule_placeholder();
    for (AlertTemplateTab* tab : templates_) tab->set_template_placeholder();
  });
}

void AlertsManagementWidget::build_tabs() {
  settings_ = new AlertSettingsTab(manager_, options_, tabs_);
  tabs_->addTab(settings_, QStringLiteral("Alert settings"));
  connect(settings_, &AlertSettingsTab::event_mode_shown, this,
          &AlertsManagementWidget::event_mode_logic);
  connect(settings_, &AlertSettingsTab::test_requested, this,
          &AlertsManagementWidget::tester_selected);
  const char* const titles[] = {"Message template begin", "Message template continue",
                                "Message template end"};
  for (TemplateKind kind : template_kinds()) {
    auto* tab = new AlertTemplateTab(kind, manager_, options_, tabs_);
    templates_[static_cast<int>(kind)] = tab;
    tabs_->addTab(tab, QString::fromLatin1(titles[static_cast<int>(kind)]));
    connect(tab, &AlertTemplateTab::test_requested, this, &AlertsManagementWidget::tester_selected);
  }
  if (*options_.expert_mode) {
    tester_ = new AlertTesterTab(manager_, options_, tabs_);
    tabs_->addTab(tester_, QStringLiteral("Tester"));
  }
  tabs_->addTab(new shell::HelpBrowserStyled(QString::fromLatin1(HELP_KEY), tabs_),
                QStringLiteral("Help"));
}

AlertTemplateTab* AlertsManagementWidget::template_tab(TemplateKind kind) const {
  return templates_[static_cast<int>(kind)];
}

void AlertsManagementWidget::select_alert(const QString& name) {
  if (name.isEmpty()) return;
  settings_->select_alert(name);
  for (AlertTemplateTab* tab : templates_) tab->select_alert(name);
  if (tester_) tester_->select_alert(name);
  tabs_->setCurrentIndex(SETTINGS_TAB);
}

void AlertsManagementWidget::tester_selected() {
  // Without this check a test request outside expert mode would bring up Help, which then sits at
  // TESTER_TAB.
  if (tester_) tabs_->setCurrentIndex(TESTER_TAB);
}

// Turns a template kind into its tab index: a kind with value 2 gives 0 + 1 + 2 = 3, the "Message
// template end" tab.
void AlertsManagementWidget::event_mode_logic(int mode) {
  const AlertEventModeInfo& info = alert_event_mode(mode);
  for (TemplateKind kind : template_kinds())
    tabs_->setTabEnabled(SETTINGS_TAB + 1 + static_cast<int>(kind), template_in_use(info, kind));
  settings_->show_timing(mode);
}

// The timer's context object is list_, so a pending selection is dropped if the list is destroyed
// first. The lambda copies the name because the caller's result is gone by the time it runs.
void AlertsManagementWidget::select_new_rule_later(const QString& name) {
  // The list is sorted by title, so the new rule is not always the last row.
  QTimer::singleShot(options_.select_new_delay, list_, [this, name] { list_->select_name(name); });
}

void AlertsManagementWidget::add_alert() {
  AlertCreationDialog dialog(manager_, options_, this);
  if (options_.dialogs.run(&dialog) != QDialog::Accepted) return;
  const RuleWriteResult created = store_.create(dialog.new_rule());
  if (!created.ok()) {
    options_.dialogs.refuse(this, created.error);
    return;
  }
  select_new_rule_later(created.name);
}

// Falls back to the name when the rule cannot be read, so the question still says which rule it is
// about.
QString AlertsManagementWidget::selected_title(const QString& name) const {
  const auto document = store_.read(name);
  return document ? document->title() : name;
}

void AlertsManagementWidget::clone_alert() {
  const QString name = list_->selected_name();
  if (name.isEmpty()) return;
  if (!options_.dialogs.confirm(this, QStringLiteral("Action confirmation"),
                                QStringLiteral("Clone this alert?\n") + selected_title(name)))
    return;
  const RuleWriteResult cloned = store_.clone(name);
  if (!cloned.ok()) {
    options_.dialogs.refuse(this, cloned.error);
    return;
  }
  select_new_rule_later(cloned.name);
}

void AlertsManagementWidget::delete_alert() {
  // Taken before the question opens, so the rule removed is the one the question named.
  const QString name = list_->selected_name();
  if (name.isEmpty()) return;
  if (!options_.dialogs.confirm(this, QStringLiteral("Delete confirmation"),
                                QStringLiteral("Do you want to delete?\n") + selected_title(name)))
    return;
  store_.remove(name);
}

}  // namespace corvexa::eventbus
