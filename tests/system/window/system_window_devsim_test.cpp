// The system window against the device simulator: opening loads the users
// by role and the network file; a new operator with a key made here reaches
// the device and appears after the list's reload; the last enabled
// administrator is refused before anything is sent.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "api/api_admin_async_comunicator.h"
#include "api/api_oper_async_comunicator.h"
#include "config/status_messages_widget.h"
#include "support/devsim_fixture.h"
#include "support/temp_home.h"
#include "system/users/key_generation_page.h"
#include "system/users/users_list_container.h"
#include "system/users/users_management_editor_widget.h"
#include "system/users/users_management_right_tab.h"
#include "system/window/system_management.h"

namespace corvexa::system {
namespace {

// Upper limit for one wait in milliseconds; a wait ends as soon as its condition holds.
constexpr int WAIT_MS = 20000;

class SystemWindowDevsimTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A failed ASSERT in SetUp() makes the test body be skipped, so a simulator without a port
    // shows up here and not as a timeout later.
    ASSERT_GT(device_.ports().oper, 0);
    ASSERT_TRUE(keys_.isValid());
    UsersOptions options;
    options.dialogs.warning = [this](QWidget*, const QString&, const QString& text) {
      warnings_ << text;
    };
    options.dialogs.question = [](QWidget*, const QString&, const QString&) { return true; };
    shell::AppServices services;
    services.api_oper = &oper_;
    services.api_admin = &admin_;
    window_ = std::make_unique<SystemManagement>(record_, services, QString(), options);
    // The spy is attached after the constructor and wait() needs a signal that arrives during the
    // wait, so this relies on the window announcing its configuration later, from the event loop.
    QSignalSpy loaded(window_.get(), &SystemManagement::configuration_loaded);
    ASSERT_TRUE(loaded.wait(WAIT_MS)) << journal().toStdString();
    // The configuration signal says nothing about the users, which are loaded separately.
    // qWaitFor() tests the condition first, so it does not matter which of the two finishes
    // earlier.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return journal().contains("users list reloaded"); }, WAIT_MS));
  }
  QString journal() const { return window_->journal()->text(); }
  UsersListContainer* list() const { return window_->users_tab()->users_list(); }
  UsersManagementRightTab* tab() const { return window_->users_tab()->settings_tab(); }
  QStringList names(const QString& role) const {
    QStringList found;
    for (const QJsonObject& record : list()->records(role))
      found << record.value("alias").toString();
    return found;
  }

  // The member order matters. The device must exist before the clients take its ports, and both
  // clients write to seen_. window_ comes last so that it is destroyed first, while the clients it
  // points to are still alive.
  corvexa::test::TempHome home_;
  api::test::Device device_;
  api::test::Seen seen_;
  api::ApiOperAsyncComunicator oper_{api::test::hooks_for(device_.ports(), seen_)};
  api::ApiAdminAsyncComunicator admin_{api::test::hooks_for(device_.ports(), seen_)};
  QJsonObject record_ = [] {
    QJsonObject record = api::test::device_record("dev1");
    record["name"] = "Gate";
    record["type"] = "system";
    return record;
  }();
  QTemporaryDir keys_;
  QStringList warnings_;
  std::unique_ptr<SystemManagement> window_;
};

TEST_F(SystemWindowDevsimTest, OpensWithTheUsersAndTheNetworkFileAndAddsAGeneratedKeysUser) {
  EXPECT_TRUE(journal().contains("OK users list reloaded")) << journal().toStdString();
  EXPECT_TRUE(journal().contains("Configuration loaded"));
  EXPECT_FALSE(window_->working_indicator_shown());
  EXPECT_FALSE(names("admin").isEmpty());
  EXPECT_EQ(window_->window_class(), "SystemManagement");

  window_->users_tab()->new_user("operator");
  // The blank in the name is deliberate coverage: it has to pass the key generation as well as the
  // user check.
  tab()->name_edit()->setText("night shift");
  tab()->key_actions()->setCurrentIndex(UsersManagementRightTab::GENERATE_KEY);
  tab()->generation_page()->set_folder(keys_.path());
  tab()->generation_page()->generate();
  ASSERT_TRUE(warnings_.isEmpty()) << warnings_.join('\n').toStdString();
  tab()->apply_user();
  // The list is filled from the device's answer, so the name appearing here shows that the request
  // arrived and that the reload after it took place.
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return names("operator").contains("night shift"); }, WAIT_MS))
      << journal().toStdString();
  EXPECT_TRUE(journal().contains("user night shift add request done"));
}

TEST_F(SystemWindowDevsimTest, TheOnlyEnabledAdministratorIsNotDeleted) {
  const QStringList admins = names("admin");
  // The test depends on the simulator starting with a single enabled administrator; with two, the
  // deletion would be confirmed and sent.
  ASSERT_EQ(window_->users_tab()->number_of_users("admin"), 1) << admins.join(',').toStdString();
  // Opening the window has already caused requests, so the count is compared with this starting
  // value and not with zero.
  const qsizetype requests = device_.requests().size();
  list()->select("admin", 0);
  tab()->delete_user();
  ASSERT_EQ(warnings_.size(), 1);
  EXPECT_TRUE(warnings_.at(0).startsWith("Last administrator user "))
      << warnings_.at(0).toStdString();
  // Requests travel asynchronously. Without this pause, a request sent by mistake might not have
  // been counted yet and the comparison would pass.
  QTest::qWait(200);
  EXPECT_EQ(device_.requests().size(), requests) << "nothing was sent";
  EXPECT_EQ(names("admin"), admins);
}

}  // namespace
}  // namespace corvexa::system
