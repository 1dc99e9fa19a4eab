// The inputs editor on a test-bed device, reached through the connection
// manager's ssh tunnel as the console reaches it: the tiles of the device's
// inputs, a new RTSP input with a background taken in the local tests, one
// save that puts both on the device, and a second window that shows them.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "api/api_admin_async_comunicator.h"
#include "api/api_async_comunicator.h"
#include "api/api_oper_async_comunicator.h"
#include "api/connection_lookup.h"
#include "config/config_constants.h"
#include "config/configuration_manager.h"
#include "config/status_messages_widget.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "editor_test_support.h"
#include "inputs/editor/busy_push_button.h"
#include "inputs/editor/input_local_test_right_tab.h"
#include "inputs/editor/input_management_right_tab.h"
#include "inputs/editor/input_management_right_tabs.h"
#include "inputs/editor/input_small_widget.h"
#include "inputs/editor/input_type_rtsp.h"
#include "inputs/editor/inputs_editor_header.h"
#include "inputs/editor/inputs_list_widget.h"
#include "inputs/editor/inputs_management.h"
#include "inputs/editor/inputs_management_editor_widget.h"
#include "support/config_batch.h"
#include "support/device_testbed.h"
#include "support/temp_home.h"
#include "support/testbed_connections.h"

namespace corvexa::inputs {
namespace {

using corvexa::test::read_file;
// Upper limit in milliseconds for each wait on the device. A wait returns as soon as its signal or
// condition arrives, so the full 30 s is spent only when something has failed.
constexpr int WAIT_MS = 30000;

class EditorTestbedTest : public ::testing::Test {
protected:
  // Each step needs the one before it: the device must run before a connection is made, and the
  // communicators look their connection up in cman_. A failed ASSERT here skips the test body, but
  // TearDown() still runs on whatever was built.
  void SetUp() override {
    bed_ = std::make_unique<corvexa::test::DeviceTestbed>(1, get_settings_dir());
    ASSERT_TRUE(bed_->ok()) << bed_->error().toStdString();
    record_ = bed_->registered_devices().value(0);
    // value(0) gives an empty object when no device is registered, so this check catches an empty
    // registry as well as a record without an id.
    ASSERT_FALSE(record_.value("id").toString().isEmpty());
    record_["type"] = "streams";
    // The device's file tree lies beside its log directory, so the test can read the device's
    // files straight from the host. absolutePath() folds the "..", turning "x/logs/../root" into
    // "x/root".
    root_ = QDir(bed_->device(1).logs_dir + "/../root").absolutePath();
    cman_ = std::make_unique<conn::SecuredConnectionManager>(
        corvexa::test::testbed_connection_options(31100));
    ASSERT_EQ(cman_->_connect(record_), conn::AttemptResult::CONNECTED);
    api::ComunicatorHooks hooks;
    hooks.get_connection = api::lookup_in(*cman_);
    oper_ = std::make_unique<api::ApiOperAsyncComunicator>(hooks);
    admin_ = std::make_unique<api::ApiAdminAsyncComunicator>(hooks);
  }
  // Takes things down from user to used: the window holds raw pointers to the communicators, these
  // find their connections through cman_, and its tunnels end in the test bed. cman_ is still null
  // if SetUp() stopped early.
  void TearDown() override {
    window_.reset();
    oper_.reset();
    admin_.reset();
    if (cman_) cman_->close_all(false);
    cman_.reset();
    bed_.reset();
  }
  void open() {
    window_ = std::make_unique<InputsManagement>(
        record_, oper_.get(), admin_.get(), QString::fromLatin1(config::ICON_INPUTS),
        shell::AppServices{}, test::test_options(dialogs_));
    // No event loop runs between building the window and attaching this spy, so a load that
    // finishes through the event loop cannot slip past it.
    QSignalSpy loaded(window_.get(), &InputsManagement::inputs_loaded);
    ASSERT_TRUE(loaded.wait(WAIT_MS)) << window_->journal()->text().toStdString();
  }
  InputsListWidget* list() const { return window_->editor()->inputs_list(); }
  // The stream files the device was sent, in the order of its request log.
  QStringList uploaded_streams() const {
    // The pattern is anchored at the start only, so background images stored next to the streams
    // are counted too.
    return corvexa::test::config_batch(bed_->requests(1))
        .sent.filter(QRegularExpression("^etc/ai/streams/"));
  }

  std::unique_ptr<corvexa::test::DeviceTestbed> bed_;
  QJsonObject record_;
  QString root_;
  std::unique_ptr<conn::SecuredConnectionManager> cman_;
  std::unique_ptr<api::ApiOperAsyncComunicator> oper_;
  std::unique_ptr<api::ApiAdminAsyncComunicator> admin_;
  test::FakePlayers players_;
  // Every window gets this through test_options(), so it is declared before window_ and outlives
  // it.
  test::RecordedDialogs dialogs_;
  std::unique_ptr<InputsManagement> window_;
};

TEST_F(EditorTestbedTest, ANewRtspInputWithItsBackgroundReachesTheDeviceAndComesBack) {
  open();
  QStringList before;
  for (const InputSmallWidget* tile : list()->tiles()) before << tile->input_id();
  const QStringList on_device = QDir(root_ + "/etc/ai/streams").entryList(QDir::Files);
  for (const QString& id : before) EXPECT_TRUE(on_device.contains(id)) << id.toStdString();
  // With no tiles at the start, the loop above and the later check on resent streams would pass
  // without testing anything.
  ASSERT_FALSE(before.isEmpty());

  list()->add_input();
  InputManagementRightTab* settings = window_->editor()->right_tabs()->settings_tab();
  const QString id = settings->stream_id();
  ASSERT_FALSE(id.isEmpty());
  EXPECT_FALSE(before.contains(id));
  // Index 4 is the RTSP type, and the same number returns as the settings page, as "type=4" in the
  // saved file and as the tile's input_type.
  settings->type_list()->setCurrentIndex(4);
  settings->name_field()->clear();
  QTest::keyClicks(settings->name_field(), "Test bed cam");
  QTest::keyClick(settings->name_field(), Qt::Key_Return);
  auto* rtsp = qobject_cast<InputTypeRTSP*>(settings->page(4));
  rtsp->uri()->clear();
  QTest::keyClicks(rtsp->uri(), "rtsp://127.0.0.1:8554/entrance");
  QTest::keyClick(rtsp->uri(), Qt::Key_Return);
  InputLocalTestRightTab* tests = window_->editor()->right_tabs()->test_tab();
  ASSERT_EQ(tests->substreams()->count(), 1);
  players_.last()->play();
  ASSERT_TRUE(tests->take_snapshot());

  QSignalSpy uploaded(window_->manager(), &config::ConfigurationManager::configuration_uploaded);
  // click() does nothing on a disabled button, so the test waits for the editor to offer the save
  // first.
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return window_->header()->save_button()->isEnabled(); }, WAIT_MS));
  window_->header()->save_button()->click();
  ASSERT_TRUE(uploaded.wait(WAIT_MS));
  EXPECT_TRUE(uploaded.at(0).at(0).toBool()) << window_->journal()->text().toStdString();

  const QString stream = "etc/ai/streams/" + id;
  const QString background = stream + "_background.jpg";
  const QStringList sent = uploaded_streams();
  EXPECT_TRUE(sent.contains(stream) && sent.contains(background)) << sent.join(' ').toStdString();
  for (const QString& earlier : before) EXPECT_TRUE(sent.contains("etc/ai/streams/" + earlier));
  // The two extra files are the new stream and its background: three tiles at the start must give
  // five files. A stream sent twice would raise the count.
  EXPECT_EQ(sent.size(), before.size() + 2) << "one batch: every stream once, nothing else";
  QString cat;
  ASSERT_EQ(bed_->exec(1, {"cat", root_ + "/" + stream}, &cat), 0);
  // The closing newline pins the whole value; "type=4\n", for instance, does not match "type=40".
  EXPECT_TRUE(cat.contains("name=Test bed cam\n")) << cat.toStdString();
  EXPECT_TRUE(cat.contains("type=4\n"));
  EXPECT_TRUE(cat.contains("uri=rtsp://127.0.0.1:8554/entrance\n"));
  // format() is empty for a missing or unreadable file, so this covers both the presence and the
  // kind of the image.
  EXPECT_EQ(QImageReader(root_ + "/" + background).format(), "jpeg");

  // A window opened afterwards sees what was saved.
  window_->stop();
  // open() builds the new window before its assignment drops the old one, so without this reset
  // the two would exist side by side.
  window_.reset();
  open();
  const InputSmallWidget* tile = list()->tile(id);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->name_label()->text(), "Test bed cam");
  EXPECT_EQ(tile->data().input_type, 4);
  EXPECT_FALSE(tile->data().problem);
  EXPECT_TRUE(tile->shows_background());
}

}  // namespace
}  // namespace corvexa::inputs
