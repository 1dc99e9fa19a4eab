/*
 * Connects the users list with the settings tab and keeps the list in step with the device. A tile
 * click or an add button fills the settings form; a finished user operation there emits
 * users_changed, which leads to refresh(). The reload answers through a callback that refills the
 * groups. Once stop_widget() has run, new refreshes and late answers are ignored.
 */
#include "system/users/users_management_editor_widget.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "shell/help_browser.h"
#include "shell/help_engine.h"
#include "system/users/users_list_container.h"
#include "system/users/users_management_right_tab.h"

namespace corvexa::system {

UsersManagementEditorWidget::UsersManagementEditorWidget(UsersOperations* operations,
                                                         const UsersOptions& options,
                                                         QWidget* parent)
    : shell::RightTabsWidget(parent), operations_(operations), options_(completed(options)) {
  // Called from this constructor's body because virtual calls made while the base is being
  // constructed would not reach the overrides here. By now operations_ and options_ are set, which
  // the tabs need.
  build();
}

QWidget* UsersManagementEditorWidget::get_main_area_widget() {
  auto* main = new QWidget(this);
  auto* layout = new QVBoxLayout(main);
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  refresh_ = new QPushButton(tr("Refresh"), main);
  top->addWidget(refresh_);
  layout->addLayout(top);
  auto* scroll = new QScrollArea(main);
  scroll->setWidgetResizable(true);
  list_ = new UsersListContainer(scroll);
  scroll->setWidget(list_);
  layout->addWidget(scroll, 1);
  connect(refresh_, &QPushButton::clicked, this, &UsersManagementEditorWidget::refresh);
  return main;
}

// The main area must have been made first, since the connections below need list_.
QList<shell::RightTab> UsersManagementEditorWidget::get_initial_tabs() {
  // The tab gets a function rather than a number, so it sees the count of enabled administrators
  // at the moment it asks.
  settings_ = new UsersManagementRightTab(
      operations_, options_, [this] { return number_of_users(QStringLiteral("admin")); }, this);
  connect(list_, &UsersListContainer::user_selected, settings_,
          &UsersManagementRightTab::select_user);
  connect(list_, &UsersListContainer::new_user_requested, settings_,
          &UsersManagementRightTab::new_user);
  connect(settings_, &UsersManagementRightTab::users_changed, this,
          &UsersManagementEditorWidget::refresh);
  auto* help = new shell::HelpBrowserStyled(QString::fromLatin1(shell::HELP_SYSTEM_USERS), this);
  return {{settings_, tr("User settings"), QString::fromLatin1(ICON_USER)},
          {help, tr("Help"), QStringLiteral("help_FILL0_wght300_GRAD0_opsz48.svg")}};
}

void UsersManagementEditorWidget::refresh() {
  if (stopped_) return;
  // Blocks a second click until the answer arrives.
  refresh_->setEnabled(false);
  // The answer may come after this widget is deleted; the guarded pointer is then null and the
  // callback does nothing.
  QPointer<UsersManagementEditorWidget> self(this);
  operations_->reload_all_users([self](const UsersLists& lists) {
    if (!self || self->stopped_) return;
    // Nothing usable came back, so the groups keep their tiles and only the journal records it.
    if (lists.empty()) {
      self->options_.journal(QStringLiteral("ERROR users not loaded"));
    } else {
      self->options_.journal(QStringLiteral("OK users list reloaded"));
      // Points at the optional lists instead of copying them; they outlive the loop because lists
      // belongs to the caller of this callback.
      const std::pair<const std::optional<QJsonArray>*, const char*> groups[] = {
          {&lists.viewers, "viewer"}, {&lists.operators, "operator"}, {&lists.admins, "admin"}};
      for (const auto& [records, role] : groups) {
        // A missing list and an empty one differ: the first leaves the group alone, the second
        // clears it.
        if (*records) self->list_->refresh_users_list(**records, QString::fromLatin1(role));
      }
    }
    // Reached after failure as well as success, so the user can try again.
    self->refresh_->setEnabled(true);
  });
}

int UsersManagementEditorWidget::number_of_users(const QString& role) const {
  return list_->number_of_users(role);
}

void UsersManagementEditorWidget::select_user(const QJsonObject& record) {
  settings_->select_user(record);
}

void UsersManagementEditorWidget::new_user(const QString& role) { settings_->new_user(role); }

// Only sets the flag; a reload already under way is not cancelled, but its answer is dropped.
void UsersManagementEditorWidget::stop_widget() { stopped_ = true; }

}  // namespace corvexa::system
