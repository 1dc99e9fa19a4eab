// The inputs editor against the device simulator: what a save sends (every
// stream document, the new input and its background, in one batch), keys
// the editor does not know surviving it, and a refresh answered Yes
// discarding a new input so that the next save does not send it.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "api/api_admin_async_comunicator.h"
#include "api/api_oper_async_comunicator.h"
#include "config/config_constants.h"
#include "config/configuration_manager.h"
#include "config/status_messages_widget.h"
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
#include "support/devsim_fixture.h"
#include "support/temp_home.h"

namespace corvexa::inputs {
namespace {

using corvexa::test::read_file;
using corvexa::test::write_file;

// An upper bound in milliseconds, not a pause: the waits end as soon as their signal or condition
// arrives.
constexpr int WAIT_MS = 20000;
const QString STREAMS = "etc/ai/streams/";

// Runs a real window against a simulated device. Member order matters: the communicators are built
// from the ports of device_, and the window uses the communicators, the player maker and the
// recorded dialogs, so it is declared last and destroyed first.
class EditorDevsimTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on without a port
  // to talk to.
  void SetUp() override { ASSERT_GT(device_.ports().oper, 0); }

  // Opens the window and waits for its tiles.
  void open() {
    window_ = std::make_unique<InputsManagement>(
        record_, &oper_, &admin_, QString::fromLatin1(config::ICON_INPUTS), shell::AppServices{},
        test::test_options(dialogs_));
    wait_loaded();
  }
  // The spy starts listening here, after the window was built or the refresh clicked. That works
  // because the loading ends later, in the event loop that wait() runs.
  void wait_loaded() {
    QSignalSpy loaded(window_.get(), &InputsManagement::inputs_loaded);
    ASSERT_TRUE(loaded.wait(WAIT_MS)) << journal().toStdString();
  }
  // Clicks the save button once it is enabled and waits for the upload to end. It gives false when
  // the button stays disabled, when the signal does not come in time, or when the signal's first
  // argument is false.
  bool save() {
    // Connected before the click, so an early end of the upload cannot be missed.
    QSignalSpy uploaded(window_->manager(), &config::ConfigurationManager::configuration_uploaded);
    if (!QTest::qWaitFor([this] { return window_->header()->save_button()->isEnabled(); }, WAIT_MS))
      return false;
    window_->header()->save_button()->click();
    // Checked before the event loop runs again: the click itself has to mark the button busy.
    EXPECT_TRUE(window_->header()->save_button()->is_busy());
    return uploaded.wait(WAIT_MS) && uploaded.at(0).at(0).toBool();
  }
  QString journal() const { return window_ ? window_->journal()->text() : QString(); }
  InputsListWidget* list() const { return window_->editor()->inputs_list(); }
  InputManagementRightTabs* right() const { return window_->editor()->right_tabs(); }
  // The stream files the device was sent since the mark, as "<method> <name>".
  QStringList uploads_since(qsizetype mark) const {
    QStringList sent = corvexa::test::config_batch(device_.requests().mid(mark)).sent_by_method;
    sent = sent.filter(QRegularExpression("^[A-Z]+ " + QRegularExpression::escape(STREAMS)));
    sent.sort();
    return sent;
  }
  // The Return key finishes the field, which is what makes the page store the text; typing alone
  // would not be enough.
  static void type_and_enter(QLineEdit* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
  QByteArray on_device(const QString& name) const { return read_file(device_.root() + "/" + name); }

  api::test::Device device_;
  api::test::Seen seen_;
  api::ApiOperAsyncComunicator oper_{api::test::hooks_for(device_.ports(), seen_)};
  api::ApiAdminAsyncComunicator admin_{api::test::hooks_for(device_.ports(), seen_)};
  test::FakePlayers players_;
  test::RecordedDialogs dialogs_;
  QJsonObject record_ = [] {
    QJsonObject record = api::test::device_record("dev1");
    record["name"] = "Gate";
    record["type"] = "streams";
    return record;
  }();
  std::unique_ptr<InputsManagement> window_;
};

// Follows a new input from its creation through type, address and snapshot to the files that end
// up on the device. The mark is taken just before the save, so the requests of the download do not
// count.
TEST_F(EditorDevsimTest, SaveSendsEveryStreamWithTheNewInputAndItsBackgroundInOneBatch) {
  // A key this console does not know must survive the round trip.
  const QByteArray stream1 = on_device(STREAMS + "stream1");
  ASSERT_FALSE(stream1.isEmpty());
  // Written before the window opens, so that the download brings the key in. It goes in as
  // "vendor_hint = 7" and is expected back as "vendor_hint=7", which shows that the document was
  // written out anew and not merely left alone.
  ASSERT_TRUE(
      write_file(device_.root() + "/" + STREAMS + "stream1", stream1 + "vendor_hint = 7\n"));
  open();
  QStringList shown;
  for (const InputSmallWidget* tile : list()->tiles()) shown << tile->input_id();
  ASSERT_EQ(shown, (QStringList{"stream1", "stream2", "stream3"}));
  EXPECT_TRUE(list()->tile("stream1")->shows_background()) << "the device's picture";

  list()->add_input();
  InputManagementRightTab* settings = right()->settings_tab();
  ASSERT_EQ(settings->stream_id(), "stream4");
  // Index 4 of the list is also the stored type number and the index of the page: the file sent
  // later must hold "type=4".
  settings->type_list()->setCurrentIndex(4);
  auto* rtsp = qobject_cast<InputTypeRTSP*>(settings->page(4));
  type_and_enter(rtsp->uri(), "rtsp://127.0.0.1:8554/cam4");
  InputLocalTestRightTab* tests = right()->test_tab();
  ASSERT_EQ(tests->substreams()->count(), 1);
  // The fake player refuses a snapshot unless it is playing.
  players_.last()->play();
  tests->snapshot_button()->click();
  EXPECT_TRUE(list()->tile("stream4")->shows_background());

  const qsizetype mark = device_.requests().size();
  ASSERT_TRUE(save()) << journal().toStdString();
  // Files created here go out with POST and files the device already had with PUT. The three old
  // streams are sent although the test did not edit them.
  EXPECT_EQ(uploads_since(mark),
            (QStringList{"POST etc/ai/streams/stream4",
                         "POST etc/ai/streams/stream4_background.jpg", "PUT etc/ai/streams/stream1",
                         "PUT etc/ai/streams/stream2", "PUT etc/ai/streams/stream3"}));
  const QByteArray sent = on_device(STREAMS + "stream4");
  EXPECT_TRUE(sent.startsWith("[DEFAULT]\nenable=0\nname=stream4 source\ntype=4\n"))
      << sent.toStdString();
  EXPECT_TRUE(sent.contains("\nuri=rtsp://127.0.0.1:8554/cam4\n")) << sent.toStdString();
  QImageReader background(device_.root() + "/" + STREAMS + "stream4_background.jpg");
  EXPECT_EQ(background.format(), "jpeg");
  // The size of the fake player's picture, so the image on the device is the snapshot taken above.
  EXPECT_EQ(background.size(), QSize(64, 48));
  EXPECT_TRUE(on_device(STREAMS + "stream1").contains("\nvendor_hint=7\n"));
  EXPECT_TRUE(journal().contains(" - OK device reconfiguration")) << journal().toStdString();
  // The button can stay busy a little longer than the upload signal, so its release is waited for
  // separately.
  QTRY_VERIFY_WITH_TIMEOUT(!window_->header()->save_button()->is_busy(), WAIT_MS);
}

// Answers the same question first with No and then with Yes. A later save then shows whether the
// discarded input is really gone, and not just missing from the list.
TEST_F(EditorDevsimTest, RefreshAnsweredYesDiscardsTheNewInputAndNoKeepsIt) {
  open();
  list()->add_input();
  ASSERT_NE(list()->tile("stream4"), nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(window_->header()->refresh_button()->isEnabled(), WAIT_MS);
  window_->header()->refresh_button()->click();  // answered No
  EXPECT_NE(list()->tile("stream4"), nullptr);
  EXPECT_TRUE(window_->manager()->local_files_created().contains(STREAMS + "stream4"));

  QTRY_VERIFY_WITH_TIMEOUT(window_->header()->refresh_button()->isEnabled(), WAIT_MS);
  // The question callback reads the answer through a reference at the time of the click, so
  // changing it here affects the window already open.
  dialogs_.answer = QMessageBox::Yes;
  window_->header()->refresh_button()->click();
  wait_loaded();
  EXPECT_EQ(list()->tile("stream4"), nullptr);
  EXPECT_EQ(list()->tiles().size(), 3);
  // One question for each click; a remembered answer would leave this at 1.
  EXPECT_EQ(dialogs_.questions.size(), 2);

  const qsizetype mark = device_.requests().size();
  ASSERT_TRUE(save()) << journal().toStdString();
  EXPECT_EQ(uploads_since(mark),
            (QStringList{"PUT etc/ai/streams/stream1", "PUT etc/ai/streams/stream2",
                         "PUT etc/ai/streams/stream3"}));
  // Nothing was sent for stream4 in this test, so reading it from the device gives no content.
  EXPECT_TRUE(on_device(STREAMS + "stream4").isEmpty());
}

}  // namespace
}  // namespace corvexa::inputs
