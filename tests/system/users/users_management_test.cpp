// The users tab against a recording stand-in for the device's user
// operations: the list by role, the last administrator protected, the key
// rules of "Apply", and keys generated on this PC sent for a new user.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "system/users/key_generation_page.h"
#include "system/users/users_list_container.h"
#include "system/users/users_management_editor_widget.h"
#include "system/users/users_management_right_tab.h"

namespace corvexa::system {
namespace {

// Records every request as one line and answers at once.
class RecordingOperations : public UsersOperations {
public:
  // Holds one line per request in call order. load() clears it after its own refresh, so a test
  // sees just the requests its later steps cause.
  QStringList calls;
  UsersLists lists;
  // Goes into the answer of the four user operations; the journal lines checked below, such as "ok
  // user second deleted", begin with the same word.
  std::optional<QString> status = QStringLiteral("ok");

  // Calls back before returning, so the tests can look at the widgets straight after refresh()
  // without running an event loop.
  void reload_all_users(Callback<UsersLists> done) override {
    calls << "reload";
    done(lists);
  }
  void delete_user(Callback<UserAnswer> done, const QString& user, const QString& role) override {
    calls << "delete " + user + " " + role;
    done({status, user});
  }
  void add_user(Callback<UserAnswer> done, const QString& user, const QString& role,
                const QString& key, bool enabled) override {
    // The two-string arg() fills %1 and %2 in one pass, then the key length takes %3 and the flag
    // takes %4 as 1 or 0: "add newop operator 64 1". The key's text goes to last_key instead.
    calls << QStringLiteral("add %1 %2 %3 %4").arg(user, role).arg(key.size()).arg(enabled);
    last_key = key;
    done({status, user});
  }
  void change_key(Callback<UserAnswer> done, const QString& user, const QString& role,
                  const QString& key) override {
    calls << QStringLiteral("key %1 %2 %3").arg(user, role).arg(key.size());
    done({status, user});
  }
  void enable_user(Callback<UserAnswer> done, const QString& user, const QString& role,
                   bool enable) override {
    calls << QStringLiteral("enable %1 %2 %3").arg(user, role).arg(enable);
    done({status, user});
  }
  // Full key text of the latest add_user(); change_key() records just a length and leaves this
  // alone.
  QString last_key;
};

QJsonObject user(const QString& name, const QString& role, bool enabled = true) {
  return {{"alias", name}, {"role", role}, {"enabled", enabled}};
}

class UsersManagementTest : public ::testing::Test {
protected:
  // The dialogs are replaced by lambdas, so no modal window can block a test. The question lambda
  // reads answer_yes at the moment it is called, which lets a test switch between No and Yes
  // without rebuilding the widget.
  void SetUp() override {
    UsersOptions options;
    options.dialogs.warning = [this](QWidget*, const QString& title, const QString& text) {
      warnings << title + ": " + text;
    };
    options.dialogs.question = [this](QWidget*, const QString& title, const QString& text) {
      questions << title + ": " + text;
      return answer_yes;
    };
    options.journal = [this](const QString& line) { journal << line; };
    editor_ = std::make_unique<UsersManagementEditorWidget>(&operations, options);
  }
  UsersManagementRightTab* tab() const { return editor_->settings_tab(); }
  // Fills the list through the widget's own refresh() and then drops the "reload" line this
  // records. Warnings, questions and the journal are not cleared, so their entries pile up across
  // several loads in one test.
  void load(const QJsonArray& admins, const QJsonArray& operators = {},
            const QJsonArray& viewers = {}) {
    operations.lists = {admins, operators, viewers};
    editor_->refresh();
    operations.calls.clear();
  }
  void choose(const QString& role, int index) { editor_->users_list()->select(role, index); }

  // Must stay declared before editor_, which keeps a pointer to it. Members are destroyed in
  // reverse order, so the widget goes first, and the string lists its lambdas write to also
  // outlive it.
  RecordingOperations operations;
  QStringList warnings, questions, journal;
  bool answer_yes = true;
  std::unique_ptr<UsersManagementEditorWidget> editor_;
};

TEST_F(UsersManagementTest, RefreshFillsEachRoleAndCountsEnabledUsers) {
  // Runs before load(), while the lists are still default-constructed, and the editor reports that
  // as users not loaded.
  editor_->refresh();
  EXPECT_EQ(journal.value(0), "ERROR users not loaded");
  load({user("root", "admin"), user("spare", "admin", false)}, {user("op1", "operator")},
       {user("v1", "viewer"), user("v2", "viewer")});
  EXPECT_EQ(journal.value(1), "OK users list reloaded");
  QStringList viewers;
  for (const QJsonObject& record : editor_->users_list()->records("viewer"))
    viewers << record.value("alias").toString();
  EXPECT_EQ(viewers, (QStringList{"v1", "v2"}));
  EXPECT_EQ(editor_->number_of_users("admin"), 1) << "the disabled one does not count";
  EXPECT_EQ(editor_->number_of_users("operator"), 1);

  // An existing user's name and role are locked, and its key is kept until another key action is
  // chosen.
  choose("operator", 0);
  EXPECT_EQ(tab()->name_edit()->text(), "op1");
  EXPECT_FALSE(tab()->name_edit()->isEnabled());
  EXPECT_FALSE(tab()->role_list()->isEnabled());
  EXPECT_EQ(tab()->key_actions()->currentIndex(), UsersManagementRightTab::KEEP_KEY);
  EXPECT_TRUE(editor_->users_list()->is_selected("operator", 0));
  choose("viewer", 1);
  EXPECT_FALSE(editor_->users_list()->is_selected("operator", 0)) << "one selected in all three";
  EXPECT_EQ(tab()->name_edit()->text(), "v2");
  // The add button drops the current selection and prepares a user with the role of the list it
  // belongs to. A new user has no key to keep, so the key action moves from KEEP_KEY to KEY_FILE,
  // and there is nothing to delete.
  editor_->users_list()->add_button("viewer")->click();
  EXPECT_FALSE(editor_->users_list()->is_selected("viewer", 1));
  EXPECT_TRUE(tab()->is_new_user());
  EXPECT_EQ(tab()->role_list()->currentText(), "viewer");
  EXPECT_EQ(tab()->key_actions()->currentIndex(), UsersManagementRightTab::KEY_FILE);
  EXPECT_FALSE(tab()->delete_button()->isEnabled());
}

TEST_F(UsersManagementTest, TheLastEnabledAdministratorCanBeNeitherDeletedNorDisabled) {
  load({user("root", "admin"), user("spare", "admin", false)});
  choose("admin", 1);  // the disabled one: still refused, one enabled is left
  tab()->delete_user();
  choose("admin", 0);
  // The switch changes the form alone; apply_user() is what would send the request, and there the
  // refusal happens.
  tab()->enabled_switch()->setChecked(false);
  tab()->apply_user();
  EXPECT_EQ(warnings, (QStringList{
                          "This action cannot be performed: Last administrator user spare cannot "
                          "be deleted",
                          "This action cannot be performed: Last administrator user root cannot "
                          "be disabled",
                      }));
  EXPECT_TRUE(operations.calls.isEmpty());

  // With two enabled administrators the guard lets the deletion through to the confirmation
  // question.
  load({user("root", "admin"), user("second", "admin")});
  choose("admin", 1);
  answer_yes = false;
  tab()->delete_user();
  EXPECT_TRUE(operations.calls.isEmpty()) << "No keeps the user";
  answer_yes = true;
  tab()->delete_user();
  EXPECT_EQ(questions.last(), "Delete confirmation: Really delete user second?");
  // A deletion is followed by a reload, so the journal ends with the reload line and the
  // deletion's own line has to be searched for with contains().
  EXPECT_EQ(operations.calls, (QStringList{"delete second admin", "reload"}));
  EXPECT_EQ(journal.last(), "OK users list reloaded");
  EXPECT_TRUE(journal.contains("ok user second deleted"));
  EXPECT_TRUE(tab()->is_new_user()) << "an admin of its own role is prepared";
  EXPECT_EQ(tab()->role_list()->currentText(), "admin");
}

TEST_F(UsersManagementTest, ApplySendsOnlyWhatChangedAndNeedsAKeyOf64Characters) {
  load({user("root", "admin"), user("second", "admin")}, {user("op1", "operator")});
  // expected is either the first recorded request or, when a warning appeared, that warning with
  // "warning: " in front.
  struct Case {
    QString name;
    int key_length;
    QString expected;
  };
  // Lengths 63 and 64 lie on either side of the key limit, and the two-letter name fails even with
  // a long enough key.
  const Case cases[] = {
      {"newop", 63,
       "warning: This action cannot be performed: Access key must be defined for "
       "new user"},
      {"ab", 64,
       "warning: This action cannot be performed: User name must be well defined for "
       "new user"},
      {"newop", 64, "add newop operator 64 1"},
  };
  for (const Case& c : cases) {
    warnings.clear();
    operations.calls.clear();
    editor_->new_user("operator");
    tab()->name_edit()->setText(c.name);
    tab()->key_actions()->setCurrentIndex(UsersManagementRightTab::PASTE_KEY);
    // The blanks and the newline must be trimmed before the length is checked. Untrimmed, 63
    // characters would count as 66 and pass, and the good key would be recorded as 67 instead of
    // 64.
    tab()->pasted_key()->setPlainText("  " + QString(c.key_length, 'k') + "\n");
    tab()->apply_user();
    const QString seen = warnings.isEmpty() ? operations.calls.value(0)
                                            : QStringLiteral("warning: ") + warnings.value(0);
    EXPECT_EQ(seen, c.expected) << c.name.toStdString() << " " << c.key_length;
  }

  operations.calls.clear();
  choose("operator", 0);
  tab()->apply_user();
  EXPECT_TRUE(operations.calls.isEmpty()) << "nothing changed, nothing sent";
  tab()->enabled_switch()->setChecked(false);
  tab()->apply_user();
  EXPECT_EQ(operations.calls.value(0), "enable op1 operator 0");
  EXPECT_TRUE(journal.contains("ok user op1 enable status change"));

  // An administrator's new key is confirmed first.
  operations.calls.clear();
  choose("admin", 0);
  tab()->key_actions()->setCurrentIndex(UsersManagementRightTab::PASTE_KEY);
  // Eighty characters are accepted as well, so 64 is a minimum and not an exact length.
  tab()->pasted_key()->setPlainText(QString(80, 'k'));
  answer_yes = false;
  tab()->apply_user();
  EXPECT_EQ(questions.last(),
            "Access key confirmation: Really change access key of administrator user root?\n"
            "If the key is not correct, user will not be able to connect to device anymore !");
  EXPECT_TRUE(operations.calls.isEmpty());
  answer_yes = true;
  // The form still holds the pasted key after the No, so applying again needs no new input.
  tab()->apply_user();
  EXPECT_EQ(operations.calls.value(0), "key root admin 80");
}

TEST_F(UsersManagementTest, GeneratedKeysAreWrittenAndTheirPublicKeySentForTheNewUser) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  load({user("root", "admin")});
  editor_->new_user("operator");
  tab()->key_actions()->setCurrentIndex(UsersManagementRightTab::GENERATE_KEY);
  KeyGenerationPage* page = tab()->generation_page();
  page->set_folder(dir.path());

  // The page takes the key name from the user name field. A name refused there stops generation
  // before a file is written.
  tab()->name_edit()->setText("ab");
  page->generate();
  EXPECT_EQ(warnings.value(0),
            "This action cannot be performed: 2. Name for your keys must be well defined.");
  EXPECT_FALSE(QFile::exists(dir.filePath("ab.id")));

  tab()->name_edit()->setText("operator1");
  page->generate();
  for (const char* file : {"operator1.id", "operator1.ssh.pub", "operator1.ppk"})
    EXPECT_TRUE(QFile::exists(dir.filePath(file))) << file;
  const QString key = page->public_key();
  EXPECT_TRUE(key.startsWith("ssh-rsa AAAA"));
  // The key has to be a single line with no trailing newline, because it is sent exactly as
  // public_key() returns it.
  EXPECT_EQ(key.count('\n'), 0);

  answer_yes = false;  // keep the keys made first
  page->generate();
  EXPECT_EQ(questions.last(), "Overwrite confirmation: Private keyfile " +
                                  dir.filePath("operator1.id") + " already exists. Overwrite?");
  // Declining the overwrite leaves the key in memory unchanged, so it still matches the files on
  // disk.
  EXPECT_EQ(page->public_key(), key);

  tab()->apply_user();
  EXPECT_EQ(operations.calls.value(0),
            QStringLiteral("add operator1 operator %1 1").arg(key.size()));
  EXPECT_EQ(operations.last_key, key);
}

}  // namespace
}  // namespace corvexa::system
