#pragma once
// "User settings": edits the selected device user (name and role fixed) or
// prepares a new one (name and role free), with the access key pasted, read
// from a file or generated here, and "Delete" / "Apply" through the device's
// user operations. The last enabled administrator can neither be deleted
// nor disabled from here. Event-loop thread only.

#include <QJsonObject>
#include <QWidget>
#include <functional>
#include <optional>

#include "system/users/users_operations.h"
#include "system/users/users_options.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace corvexa::system {

class KeyGenerationPage;

class UsersManagementRightTab : public QWidget {
  Q_OBJECT
public:
  enum KeyAction { KEEP_KEY = 0, PASTE_KEY = 1, KEY_FILE = 2, GENERATE_KEY = 3 };
  static constexpr int MIN_ACCESS_KEY = 64;

  // `administrators` counts the enabled administrators the list shows.
  UsersManagementRightTab(UsersOperations* operations, const UsersOptions& options,
                          std::function<int()> administrators, QWidget* parent = nullptr);

  void select_user(const QJsonObject& record);
  void new_user(const QString& role);
  void delete_user();
  void apply_user();
  bool is_new_user() const { return !record_; }

  QCheckBox* enabled_switch() const { return enabled_; }
  QLineEdit* name_edit() const { return name_; }
  QComboBox* role_list() const { return role_; }
  QComboBox* key_actions() const { return key_action_; }
  QPlainTextEdit* pasted_key() const { return pasted_key_; }
  QPlainTextEdit* file_key() const { return file_key_; }
  KeyGenerationPage* generation_page() const { return generation_; }
  QPushButton* delete_button() const { return delete_; }
  QPushButton* apply_button() const { return apply_; }

Q_SIGNALS:
  // After every answer: the list is to be loaded again.
  void users_changed();

private:
  QWidget* build_key_pages();
  QString access_key() const;
  void browse_key_file();
  void warn(const QString& text);
  void apply_new_user();
  void apply_key(const QString& name, const QString& role);
  void apply_enabled(const QString& name, const QString& role);
  // Journals "<status> user <name> <what>" and announces the change.
  UsersOperations::Callback<UserAnswer> answer(const QString& what, QPushButton* busy);

  UsersOperations* operations_;
  UsersOptions options_;
  std::function<int()> administrators_;
  std::optional<QJsonObject> record_;
  QString key_folder_;
  QCheckBox* enabled_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* role_ = nullptr;
  QComboBox* key_action_ = nullptr;
  QStackedWidget* key_pages_ = nullptr;
  QPlainTextEdit* pasted_key_ = nullptr;
  QPlainTextEdit* file_key_ = nullptr;
  KeyGenerationPage* generation_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* apply_ = nullptr;
};

}  // namespace corvexa::system
