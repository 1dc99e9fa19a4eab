// The camera setup assistant against the test bed's simulated camera, as an
// operator uses it: found by a WS-Discovery probe from the console's side and
// through the device's API over its ssh tunnel, its profiles listed over
// real SOAP, a stream chosen with the camera's password (which holds '@', ':'
// and '/') and played in the dialog's preview from the video library.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <memory>

#include "api/api_admin_async_comunicator.h"
#include "api/api_oper_async_comunicator.h"
#include "api/connection_lookup.h"
#include "config/configuration_manager.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "inputs/assistant/help_camera_edit.h"
#include "inputs/assistant/onvif_external.h"
#include "inputs/assistant/onvif_local.h"
#include "playback/mini_player.h"
#include "playback/video_windows.h"
#include "shell/window_library.h"
#include "support/device_testbed.h"
#include "support/testbed_connections.h"

namespace corvexa::inputs {
namespace {

using corvexa::test::DeviceTestbed;
using corvexa::test::TestbedOptions;

constexpr int WAIT_MS = 30000;

class AssistantTestbed : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    TestbedOptions options;
    options.cameras = 1;
    bed_ = new DeviceTestbed(1, options, get_settings_dir());
  }
  static void TearDownTestSuite() {
    delete bed_;
    bed_ = nullptr;
  }

protected:
  void SetUp() override {
    ASSERT_TRUE(bed_->ok()) << bed_->error().toStdString();
    ASSERT_EQ(bed_->cameras().size(), 1);
    playback::video_library().set_file(CORVEXA_TEST_VIDEO_LIBRARY);
  }
  // Connects to the device in a role and opens the dialog on a new stream's
  // document, as the inputs editor does.
  void open(const QString& role) {
    record_ = bed_->registered_devices().value(0);
    record_["type"] = "streams";
    record_["user_role"] = role;
    record_["key"] = bed_->key(role);
    cman_ = std::make_unique<conn::SecuredConnectionManager>(
        corvexa::test::testbed_connection_options(33100));
    ASSERT_EQ(cman_->_connect(record_), conn::AttemptResult::CONNECTED);
    api::ComunicatorHooks hooks;
    hooks.get_connection = api::lookup_in(*cman_);
    oper_ = std::make_unique<api::ApiOperAsyncComunicator>(hooks);
    admin_ = std::make_unique<api::ApiAdminAsyncComunicator>(hooks);
    manager_ = std::make_unique<config::ConfigurationManager>(
        record_, oper_.get(), "inputsconfig_v1", nullptr, admin_.get());
    document_ = manager_->load_configuration_from_str("etc/ai/streams/stream9",
                                                      "[DEFAULT]\nname = Gate\ntype = 4\n");
    dialog_ = std::make_unique<HelpCameraEdit>(manager_.get(), "uri", shell::AppServices{});
    dialog_->set_stream_cfg(document_);
    dialog_->show();
  }
  void TearDown() override {
    dialog_.reset();
    manager_.reset();
    oper_.reset();
    admin_.reset();
    if (cman_) cman_->close_all(false);
    cman_.reset();
  }

  template <class T>
  static T* child(QWidget* panel, const char* name) {
    return panel->findChild<T*>(QLatin1String(name));
  }
  static QStringList rows(QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) texts.append(list->item(row)->text());
    return texts;
  }
  static QString camera_host() { return bed_->camera(1).ip; }

  // Search, choose the camera among those found, list its streams with its
  // credentials and choose the first: what the operator does on either panel.
  void find_list_and_choose(QWidget* panel) {
    auto* search = child<QPushButton>(panel, "search");
    auto* found = child<QListWidget>(panel, "found");
    search->click();
    ASSERT_TRUE(QTest::qWaitFor([search] { return search->isEnabled(); }, WAIT_MS));
    int camera_row = -1;
    for (int row = 0; row < found->count(); ++row)
      if (found->item(row)->text().contains(camera_host())) camera_row = row;
    ASSERT_GE(camera_row, 0) << "found: " << rows(found).join(", ").toStdString();
    found->setCurrentRow(camera_row);
    EXPECT_EQ(child<QLineEdit>(panel, "host")->text(), camera_host());

    child<QLineEdit>(panel, "username")->setText(bed_->camera(1).user);
    child<QLineEdit>(panel, "password")->setText(bed_->camera(1).password);
    auto* message = child<QLabel>(panel, "message");
    message->clear();
    child<QPushButton>(panel, "get_streams")->click();
    ASSERT_TRUE(QTest::qWaitFor([message] { return !message->text().isEmpty(); }, WAIT_MS));
    ASSERT_EQ(message->text(), "choose url");
    auto* streams = child<QListWidget>(panel, "streams");
    // Every profile's multicast stream, once for each of the four protocols.
    EXPECT_EQ(streams->count(), 4 * bed_->camera(1).profiles);
    streams->setCurrentRow(0);
  }
  // The composed address carries the credentials percent-encoded, so it
  // decodes back to them.
  QUrl chosen_url() const {
    const QUrl url(dialog_->findChild<QLineEdit*>("url")->text(), QUrl::StrictMode);
    EXPECT_TRUE(url.isValid()) << url.toString().toStdString();
    EXPECT_EQ(url.host(), camera_host());
    EXPECT_EQ(url.userName(), bed_->camera(1).user);
    EXPECT_EQ(url.password(), bed_->camera(1).password);
    return url;
  }
  void choose_method(int row) { dialog_->findChild<QListWidget*>("methods")->setCurrentRow(row); }

  static DeviceTestbed* bed_;
  QJsonObject record_;
  std::unique_ptr<conn::SecuredConnectionManager> cman_;
  std::unique_ptr<api::ApiOperAsyncComunicator> oper_;
  std::unique_ptr<api::ApiAdminAsyncComunicator> admin_;
  std::unique_ptr<config::ConfigurationManager> manager_;
  config::RawConfigParserNotifable* document_ = nullptr;
  std::unique_ptr<HelpCameraEdit> dialog_;
};

DeviceTestbed* AssistantTestbed::bed_ = nullptr;

TEST_F(AssistantTestbed, FromThePcTheCameraIsFoundListedAndItsStreamPlaysAndIsStored) {
  open("operator");
  choose_method(1);
  auto* panel = dialog_->findChild<ONVIF_local*>();
  ASSERT_TRUE(panel && panel->isVisible());
  find_list_and_choose(panel);
  const QUrl url = chosen_url();

  auto* player = dialog_->findChild<playback::MiniPlayer*>();
  ASSERT_NE(player, nullptr) << "the preview comes from the video library";
  EXPECT_EQ(QUrl(player->url()), url);
  QSignalSpy playing(player, &playback::MiniPlayer::playing_changed);
  player->play();
  ASSERT_TRUE(QTest::qWaitFor([player] { return player->is_playing(); }, WAIT_MS))
      << "the camera's stream did not play with the percent-encoded credentials";

  dialog_->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(QUrl(document_->get("DEFAULT", "uri")), url);
}

TEST_F(AssistantTestbed, ThroughTheDeviceTheCameraIsFoundAndListed) {
  open("admin");
  choose_method(2);
  auto* panel = dialog_->findChild<ONVIF_external*>();
  ASSERT_TRUE(panel && panel->isVisible());
  find_list_and_choose(panel);
  chosen_url();
}

// The device's discovery is an administrator's call: an operator's tunnel
// does not reach it, and the search says so instead of staying held.
TEST_F(AssistantTestbed, AnOperatorsDeviceSearchSaysItGotNoAnswerAndCanBeTriedAgain) {
  open("operator");
  choose_method(2);
  auto* panel = dialog_->findChild<ONVIF_external*>();
  auto* search = child<QPushButton>(panel, "search");
  search->click();
  ASSERT_TRUE(QTest::qWaitFor([search] { return search->isEnabled(); }, WAIT_MS));
  EXPECT_EQ(child<QLabel>(panel, "message")->text(), "No answer from the device");
  EXPECT_EQ(child<QListWidget>(panel, "found")->count(), 0);
}

}  // namespace
}  // namespace corvexa::inputs
