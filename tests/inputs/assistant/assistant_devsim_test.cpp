// The assistant's "via device" panel over the real request layer: the
// configuration manager's operations against a simulated device, and a
// stand-in in front of it for answers the simulator does not give. Only the
// shapes of the device's own answers are relied on.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "api/api_admin_async_comunicator.h"
#include "api/api_oper_async_comunicator.h"
#include "assistant_test_support.h"
#include "config/configuration_manager.h"
#include "inputs/assistant/help_camera_edit.h"
#include "inputs/assistant/onvif_external.h"
#include "support/devsim_fixture.h"

using namespace corvexa;
using namespace corvexa::inputs;

namespace {

class AssistantDevsim : public ::testing::Test {
protected:
  AssistantDevsim() {
    playback::set_mini_player_maker(
        [](const shell::AppServices&, const playback::MiniPlayerOptions&, QWidget* parent) {
          return new test::FakeMiniPlayer(parent);
        });
  }
  ~AssistantDevsim() override { playback::set_mini_player_maker({}); }

  // The dialog on a manager for the record, with the program's own device
  // backend.
  void open(const QJsonObject& record) {
    manager_ = std::make_unique<config::ConfigurationManager>(record, &oper_, "inputsconfig_v1",
                                                              nullptr, &admin_);
    HelpCameraEditOptions options;
    options.onvif = onvif_.backend();
    dialog_ = std::make_unique<HelpCameraEdit>(manager_.get(), "uri", services_, options);
    panel_ = dialog_->findChild<ONVIF_external*>();
  }
  template <class T>
  T* child(const char* name) {
    return panel_->findChild<T*>(QLatin1String(name));
  }
  QString message() { return child<QLabel>("message")->text(); }
  QStringList rows(const char* name) {
    QStringList texts;
    auto* list = child<QListWidget>(name);
    for (int row = 0; row < list->count(); ++row) texts.append(list->item(row)->text());
    return texts;
  }
  bool list_streams(const QString& host, const QString& user, const QString& password) {
    child<QLineEdit>("host")->setText(host);
    child<QLineEdit>("username")->setText(user);
    child<QLineEdit>("password")->setText(password);
    child<QPushButton>("get_streams")->click();
    return QTest::qWaitFor([this] { return !message().isEmpty(); }, 20000);
  }

  api::test::Device device_;
  api::test::Seen seen_;
  api::ApiOperAsyncComunicator oper_{api::test::hooks_for(device_.ports(), seen_)};
  api::ApiAdminAsyncComunicator admin_{api::test::hooks_for(device_.ports(), seen_)};
  test::ScriptedOnvif onvif_;
  shell::AppServices services_;
  std::unique_ptr<config::ConfigurationManager> manager_;
  std::unique_ptr<HelpCameraEdit> dialog_;
  ONVIF_external* panel_ = nullptr;
};

TEST_F(AssistantDevsim, TheDevicesDiscoveryIsListedAndItsRefusalShown) {
  open(api::test::device_record("dev1"));
  child<QPushButton>("search")->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return child<QPushButton>("search")->isEnabled(); }, 20000));
  EXPECT_EQ(message(), "choose IP");
  for (const QString& address : rows("found")) EXPECT_FALSE(address.isEmpty());

  // The simulator refuses the password "wrong"; a device speaking real ONVIF
  // refuses it too, or cannot reach the camera: either way no listing.
  ASSERT_TRUE(list_streams("192.168.10.64", "admin", "wrong"));
  EXPECT_NE(message(), "choose url");
  EXPECT_TRUE(rows("streams").isEmpty());
}

TEST_F(AssistantDevsim, AnswersThroughTheRequestLayerReachThePanel) {
  api::test::StandIn stand_in(device_.ports().oper);
  stand_in.answer_json("/api/onvif_discovery/discovery",
                       R"({"_status": "ERR", "_error": "wsdiscovery: no reply on eth0"})");
  const QJsonArray streams{
      test::onvif_stream("RTP-Unicast", "RTSP", "rtsp://10.0.0.5:554/unicast"),
      test::onvif_stream("RTP-Multicast", "RTSP", "rtsp://10.0.0.5:554/stream1?profile=2")};
  stand_in.answer_json("/api/cams/10.0.0.5",
                       QJsonDocument(QJsonObject{{"_status", "OK"}, {"_items", streams}}).toJson());
  open(stand_in.record());

  child<QPushButton>("search")->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return child<QPushButton>("search")->isEnabled(); }, 20000));
  EXPECT_EQ(message(), "wsdiscovery: no reply on eth0");
  EXPECT_EQ(child<QLineEdit>("host")->text(), "wsdiscovery: no reply on eth0");

  ASSERT_TRUE(list_streams("10.0.0.5", "op", "p@ss w&rd"));
  EXPECT_EQ(message(), "choose url");
  EXPECT_EQ(rows("streams"), QStringList{"/stream1?profile=2"});
  child<QListWidget>("streams")->setCurrentRow(0);
  EXPECT_EQ(dialog_->findChild<QLineEdit*>("url")->text(),
            "rtsp://op:p%40ss%20w%26rd@10.0.0.5:554/stream1");
  const auto requests = stand_in.requests("/api/cams/");
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].values("passwd"), QStringList{"p@ss w&rd"});
  EXPECT_EQ(requests[0].values("user"), QStringList{"op"});
}

}  // namespace
