#pragma once
// "Users management": the device's users by role on the left ("Refresh"
// above them), "User settings" and "Help" on the right. The list is loaded
// again after every user operation. Event-loop thread only.

#include "shell/right_tabs_widget.h"
#include "system/users/users_operations.h"
#include "system/users/users_options.h"

class QPushButton;

namespace corvexa::system {

class UsersListContainer;
class UsersManagementRightTab;

class UsersManagementEditorWidget : public shell::RightTabsWidget {
  Q_OBJECT
public:
  static constexpr const char* WINDOW_NAME = "Users management";
  static constexpr const char* ICON_MANAGE_USERS = "manage_accounts_FILL0_wght300_GRAD0_opsz48.svg";
  static constexpr const char* ICON_USER = "person_FILL0_wght300_GRAD0_opsz48.svg";

  UsersManagementEditorWidget(UsersOperations* operations, const UsersOptions& options,
                              QWidget* parent = nullptr);

  // Asks the device for its users; each role's group is filled from the
  // answer (a role the answer has no list for keeps what it showed).
  void refresh();
  int number_of_users(const QString& role) const;
  void select_user(const QJsonObject& record);
  void new_user(const QString& role);

  UsersListContainer* users_list() const { return list_; }
  UsersManagementRightTab* settings_tab() const { return settings_; }
  QPushButton* refresh_button() const { return refresh_; }

protected:
  QWidget* get_main_area_widget() override;
  QList<shell::RightTab> get_initial_tabs() override;
  void stop_widget() override;

private:
  UsersOperations* operations_;
  UsersOptions options_;
  UsersListContainer* list_ = nullptr;
  UsersManagementRightTab* settings_ = nullptr;
  QPushButton* refresh_ = nullptr;
  bool stopped_ = false;
};

}  // namespace corvexa::system
