// The camera setup assistant on the offscreen platform: what it starts from
// and stores, the manual panel over a product sheet of the test's own, and
// both ONVIF panels over scripted backends (the PC one on pool threads, held
// at a gate to see the dialog stay responsive while a camera does not answer).

#include <gtest/gtest.h>

#include <QCompleter>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "assistant_test_support.h"
#include "config/configuration_manager.h"
#include "inputs/assistant/browse.h"
#include "inputs/assistant/help_camera_edit.h"
#include "inputs/assistant/onvif_external.h"
#include "inputs/assistant/onvif_local.h"
#include "support/log_capture.h"

using namespace corvexa;
using namespace corvexa::inputs;
using corvexa::test::FakeMiniPlayer;
using corvexa::test::onvif_stream;

namespace {

constexpr const char* DOC = "etc/ai/streams/cam1";
constexpr const char* SHEET = R"({"Manufacturer": [
  {"@name": "Acme", "url": [
    {"@prefix": "rtsp://", "@version": "A1", "@url": "live/main"},
    {"@prefix": "http://", "@version": "A1 snapshot", "@url": "snap.jpg"},
    {"@prefix": "rtsp://", "@version": "A2", "@url": "/cam/realmonitor?channel=1", "@port": "8554"},
    {"@prefix": "rtsp://", "@version": "A3", "@url": "/live?user=[USERNAME]&pass=[PASSWORD]"}]},
  {"@name": "Solo", "url": {"@prefix": "rtsp://", "@version": "S", "@url": "s0"}}]})";

template <class T>
T* named(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QLatin1String(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

class AssistantDialog : public ::testing::Test {
protected:
  AssistantDialog() : manager_(QJsonObject{{"id", "dev-1"}}, nullptr, "test", nullptr) {
    sheet_path_ = dir_.filePath("product_sheet.json");
    QFile sheet(sheet_path_);
    EXPECT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write(SHEET);
    playback::set_mini_player_maker(
        [this](const shell::AppServices&, const playback::MiniPlayerOptions&, QWidget* parent) {
          auto* player = new FakeMiniPlayer(parent);
          player_ = player;
          return player;
        });
  }
  ~AssistantDialog() override {
    // A gate left shut would keep a pool thread waiting past the test.
    if (gate_) gate_->open();
    QThreadPool::globalInstance()->waitForDone();
    playback::set_mini_player_maker({});
  }

  std::unique_ptr<HelpCameraEdit> open(const QString& key, QString sheet_path = {}) {
    HelpCameraEditOptions options;
    options.onvif = onvif_.backend();
    options.device = device_.backend();
    options.product_sheet_path = sheet_path.isEmpty() ? sheet_path_ : sheet_path;
    auto dialog = std::make_unique<HelpCameraEdit>(&manager_, key, services_, std::move(options));
    dialog->show();
    return dialog;
  }
  config::RawConfigParserNotifable* document(const QString& text) {
    return manager_.load_configuration_from_str(DOC, text);
  }
  static QString url_of(HelpCameraEdit& dialog) { return named<QLineEdit>(&dialog, "url")->text(); }
  // Waits for the pool's answer to reach the event loop.
  static bool settle(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

  QTemporaryDir dir_;
  QString sheet_path_;
  config::ConfigurationManager manager_;
  shell::AppServices services_;
  test::ScriptedOnvif onvif_;
  test::ScriptedDevice device_;
  std::shared_ptr<test::Gate> gate_;
  QPointer<FakeMiniPlayer> player_;
};

// -- the dialog

TEST_F(AssistantDialog, StartsFromTheKeyOfTheDocumentAndTakesItApart) {
  struct Row {
    const char* key;
    const char* url;
    const char* host;
    const char* port;
    const char* user;
  };
  const Row rows[] = {
      {"uri", "rtsp://op:p%40ss@10.0.0.5:8554/main", "10.0.0.5", "8554", "op"},
      {"uri_l", "rtsp://cam.local/sub", "cam.local", "-1", ""},
      {"uri_x", "", "", "", ""},
  };
  auto* doc = document(
      "[DEFAULT]\nuri = rtsp://op:p%40ss@10.0.0.5:8554/main\n"
      "uri_l = rtsp://cam.local/sub\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    auto dialog = open(row.key);
    dialog->set_stream_cfg(doc);
    EXPECT_EQ(url_of(*dialog), row.url) << "taking the URL apart must not compose it again";
    ASSERT_TRUE(player_);
    EXPECT_EQ(player_->url(), row.url);
    auto* browse = dialog->findChild<Browse*>();
    EXPECT_EQ(named<QLineEdit>(browse, "host")->text(), row.host);
    EXPECT_EQ(named<QLineEdit>(browse, "port")->text(), row.port);
    EXPECT_EQ(named<QLineEdit>(browse, "username")->text(), row.user);
  }
  auto dialog = open("uri");
  dialog->set_stream_cfg(doc);
  EXPECT_EQ(named<QLineEdit>(dialog->findChild<Browse*>(), "password")->text(), "p@ss");
  EXPECT_EQ(dialog->windowTitle(), "Setup camera stream RTSP URL");
  EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
}

TEST_F(AssistantDialog, EveryUrlChangeStopsThePreviewAndHandsItTheNewUrl) {
  auto dialog = open("uri");
  ASSERT_TRUE(player_);
  player_->events.clear();
  named<QLineEdit>(dialog.get(), "url")->setText("rtsp://10.0.0.9/a");
  EXPECT_EQ(player_->events, (QStringList{"stop", "set rtsp://10.0.0.9/a"}));
}

TEST_F(AssistantDialog, OkStoresTheOpenedKeyQuietlyAndEveryOtherWayOutLeavesTheDocument) {
  enum class Exit { ok, cancel, escape, close };
  struct Row {
    const char* name;
    const char* key;
    Exit exit;
    bool stored;
  };
  const Row rows[] = {
      {"ok_uri", "uri", Exit::ok, true},        {"ok_uri_l", "uri_l", Exit::ok, true},
      {"cancel", "uri_l", Exit::cancel, false}, {"escape", "uri", Exit::escape, false},
      {"close", "uri", Exit::close, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* doc = document("[DEFAULT]\nuri = rtsp://10.0.0.5/main\nuri_l = rtsp://10.0.0.5/sub\n");
    const QString before = doc->to_string();
    const int changes = doc->changes();
    auto dialog = open(row.key);
    dialog->set_stream_cfg(doc);
    QSignalSpy confirmed(dialog.get(), &HelpCameraEdit::sig);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    named<QLineEdit>(dialog.get(), "url")->setText("rtsp://op:pw@10.0.0.6:554/new");
    ASSERT_TRUE(player_);
    player_->events.clear();
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    switch (row.exit) {
      case Exit::ok: buttons->button(QDialogButtonBox::Ok)->click(); break;
      case Exit::cancel: buttons->button(QDialogButtonBox::Cancel)->click(); break;
      case Exit::escape: QTest::keyClick(dialog.get(), Qt::Key_Escape); break;
      case Exit::close: dialog->close(); break;
    }
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toInt(), row.stored ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(confirmed.count(), row.stored ? 1 : 0);
    EXPECT_EQ(doc->changes(), changes) << "stored without a change notification";
    ASSERT_FALSE(player_->events.isEmpty());
    EXPECT_EQ(player_->events.last(), "stop") << "the preview outlived the dialog";
    if (row.stored) {
      EXPECT_EQ(doc->get("DEFAULT", row.key), "rtsp://op:pw@10.0.0.6:554/new");
      const QString other = QString(row.key) == "uri" ? "uri_l" : "uri";
      EXPECT_EQ(doc->get("DEFAULT", other),
                other == "uri" ? "rtsp://10.0.0.5/main" : "rtsp://10.0.0.5/sub");
    } else {
      EXPECT_EQ(doc->to_string(), before);
    }
  }
}

TEST_F(AssistantDialog, ChoosingAMethodShowsItsPanel) {
  auto dialog = open("uri");
  auto* methods = named<QListWidget>(dialog.get(), "methods");
  ASSERT_EQ(methods->count(), 3);
  EXPECT_EQ(methods->item(1)->text(), "ONVIF search - via your PC");
  EXPECT_TRUE(dialog->findChild<Browse*>()->isVisible());
  methods->setCurrentRow(2);
  EXPECT_TRUE(dialog->findChild<ONVIF_external*>()->isVisible());
  EXPECT_FALSE(dialog->findChild<Browse*>()->isVisible());
}

// -- the manual panel

class AssistantManual : public AssistantDialog {
protected:
  void SetUp() override {
    dialog_ = open("uri");
    browse_ = dialog_->findChild<Browse*>();
    named<QLineEdit>(browse_, "host")->setText("10.0.0.5");
    named<QLineEdit>(browse_, "username")->setText("op");
    named<QLineEdit>(browse_, "password")->setText("s3cr@t:/x");
    named<QLineEdit>(browse_, "brand")->setText("Acme");
  }
  void click_model(int row) {
    auto* models = named<QListWidget>(browse_, "models");
    ASSERT_LT(row, models->count());
    const QRect rect = models->visualItemRect(models->item(row));
    QTest::mouseClick(models->viewport(), Qt::LeftButton, {}, rect.center());
  }
  QStringList models() const {
    QStringList texts;
    auto* list = browse_->findChild<QListWidget*>("models");
    for (int row = 0; row < list->count(); ++row) texts.append(list->item(row)->text());
    return texts;
  }

  std::unique_ptr<HelpCameraEdit> dialog_;
  Browse* browse_ = nullptr;
};

TEST_F(AssistantManual, TypingABrandListsItsRtspModels) {
  EXPECT_EQ(models(), (QStringList{"A1", "A2", "A3"}));
  named<QLineEdit>(browse_, "brand")->setText("Solo");
  EXPECT_EQ(models(), (QStringList{"S"}));
  named<QLineEdit>(browse_, "brand")->setText("acme");
  EXPECT_TRUE(models().isEmpty()) << "the list follows the exact brand name";
  auto* completer = named<QLineEdit>(browse_, "brand")->completer();
  ASSERT_NE(completer, nullptr);
  completer->setCompletionPrefix("ac");
  EXPECT_EQ(completer->currentCompletion(), "Acme");
}

TEST_F(AssistantManual, ClickingAModelSetsItsPortAndComposesTheUrl) {
  struct Row {
    int row;
    const char* port;
    const char* path;   // as composed, with the devices' "//" for a leading "/"
    const char* query;  // decoded
  };
  const Row rows[] = {
      {0, "554", "/live/main", ""},
      {1, "8554", "//cam/realmonitor", "channel=1"},
      {2, "554", "//live", "user=op&pass=s3cr@t:/x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.row);
    click_model(row.row);
    EXPECT_EQ(named<QLineEdit>(browse_, "model")->text(), models()[row.row]);
    EXPECT_EQ(named<QLineEdit>(browse_, "port")->text(), row.port);
    const QString text = url_of(*dialog_);
    EXPECT_FALSE(text.contains("[USERNAME]") || text.contains("[PASSWORD]")) << text.toStdString();
    const QUrl url(text, QUrl::StrictMode);
    ASSERT_TRUE(url.isValid()) << text.toStdString();
    EXPECT_EQ(url.userName(), "op");
    EXPECT_EQ(url.password(QUrl::FullyDecoded), "s3cr@t:/x");
    EXPECT_EQ(url.host(), "10.0.0.5");
    EXPECT_EQ(url.port(), QString(row.port).toInt());
    EXPECT_EQ(url.path(), row.path);
    EXPECT_EQ(QUrl::fromPercentEncoding(url.query(QUrl::FullyEncoded).toUtf8()), row.query);
    EXPECT_EQ(player_->url(), text);
  }
  // Editing a part afterwards composes again with the chosen model.
  named<QLineEdit>(browse_, "host")->setText("10.0.0.6");
  EXPECT_EQ(QUrl(url_of(*dialog_)).host(), "10.0.0.6");
  EXPECT_EQ(QUrl(url_of(*dialog_)).path(), "//live");
}

TEST_F(AssistantManual, FinishingATypedModelComposesAndHighlightsIt) {
  auto* model = named<QLineEdit>(browse_, "model");
  model->setText("A2");
  QTest::keyClick(model, Qt::Key_Return);
  EXPECT_EQ(url_of(*dialog_).section('@', 1), "10.0.0.5:8554//cam/realmonitor?channel=1");
  auto* list = named<QListWidget>(browse_, "models");
  ASSERT_NE(list->currentItem(), nullptr);
  EXPECT_EQ(list->currentItem()->text(), "A2");

  const QString before = url_of(*dialog_);
  model->setText("Z9");
  QTest::keyClick(model, Qt::Key_Return);
  EXPECT_EQ(url_of(*dialog_), before) << "a model the sheet does not know changes nothing";
}

TEST_F(AssistantDialog, MissingOrMalformedSheetLeavesTheListsEmptyAndLogs) {
  const QString broken = dir_.filePath("broken.json");
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{\"Manufacturer\": [");
  file.close();
  for (const QString& path : {dir_.filePath("absent.json"), broken}) {
    SCOPED_TRACE(path.toStdString());
    test::LogCapture log;
    auto dialog = open("uri", path);
    auto* browse = dialog->findChild<Browse*>();
    named<QLineEdit>(browse, "brand")->setText("Acme");
    EXPECT_EQ(named<QListWidget>(browse, "models")->count(), 0);
    const QStringList lines = log.messages("app.inputs.assistant", QtWarningMsg);
    EXPECT_GE(lines.size(), 2) << "the completer's read and the brand's read";
    EXPECT_TRUE(!lines.isEmpty() && lines.last().contains(path));
  }
}

// -- ONVIF from the PC

class AssistantOnvifLocal : public AssistantDialog {
protected:
  void SetUp() override {
    onvif_.set_addresses(
        {"http://10.0.0.7/onvif/device_service", "http://10.0.0.8:8080/onvif/device_service"});
    dialog_ = open("uri");
    named<QListWidget>(dialog_.get(), "methods")->setCurrentRow(1);
    panel_ = dialog_->findChild<ONVIF_local*>();
  }
  QPushButton* button(const char* name) { return named<QPushButton>(panel_, name); }
  QLineEdit* field(const char* name) { return named<QLineEdit>(panel_, name); }
  QListWidget* list(const char* name) { return named<QListWidget>(panel_, name); }
  QString message() { return named<QLabel>(panel_, "message")->text(); }
  QStringList rows(const char* name) {
    QStringList texts;
    for (int row = 0; row < list(name)->count(); ++row) texts.append(list(name)->item(row)->text());
    return texts;
  }
  // Searches, chooses the second camera and fills in the credentials.
  void ready_to_list() {
    button("search")->click();
    ASSERT_TRUE(settle([this] { return list("found")->count() == 2; }));
    list("found")->setCurrentRow(1);
    field("username")->setText("op");
    field("password")->setText("p@ss:/w");
  }
  void list_streams() {
    const int before = int(onvif_.listing_calls().size());
    button("get_streams")->click();
    // The panel clears the message when it asks and says something on every answer.
    ASSERT_TRUE(
        settle([&] { return onvif_.listing_calls().size() > before && !message().isEmpty(); }));
  }

  std::unique_ptr<HelpCameraEdit> dialog_;
  ONVIF_local* panel_ = nullptr;
};

TEST_F(AssistantOnvifLocal, SearchListsTheCamerasAndChoosingOneFillsTheHost) {
  field("host")->setText("typed");
  button("search")->click();
  EXPECT_FALSE(button("search")->isEnabled()) << "held until the answer";
  EXPECT_TRUE(field("host")->text().isEmpty());
  ASSERT_TRUE(settle([this] { return button("search")->isEnabled(); }));
  EXPECT_EQ(rows("found"), (QStringList{"http://10.0.0.7/onvif/device_service",
                                        "http://10.0.0.8:8080/onvif/device_service"}));
  EXPECT_EQ(message(), "choose IP");
  list("found")->setCurrentRow(1);
  EXPECT_EQ(field("host")->text(), "10.0.0.8:8080");
  list("found")->setCurrentRow(0);
  EXPECT_EQ(field("host")->text(), "10.0.0.7");
}

TEST_F(AssistantOnvifLocal, GetStreamsNeedsAChosenCameraAndBothCredentials) {
  field("host")->setText("10.0.0.9");
  field("username")->setText("op");
  field("password")->setText("pw");
  EXPECT_FALSE(button("get_streams")->isEnabled()) << "a typed host is not a chosen camera";
  button("search")->click();
  ASSERT_TRUE(settle([this] { return list("found")->count() == 2; }));
  list("found")->setCurrentRow(0);
  EXPECT_TRUE(button("get_streams")->isEnabled());
  for (const char* name : {"username", "password", "host"}) {
    SCOPED_TRACE(name);
    const QString kept = field(name)->text();
    field(name)->clear();
    EXPECT_FALSE(button("get_streams")->isEnabled());
    field(name)->setText(kept);
    EXPECT_TRUE(button("get_streams")->isEnabled());
  }
}

TEST_F(AssistantOnvifLocal, ListingShowsMulticastRtspStreamsAndChoosingOneComposesTheUrl) {
  ready_to_list();
  inputs::OnvifListing listing;
  listing.streams =
      QJsonArray{onvif_stream("RTP-Unicast", "RTSP", "rtsp://10.0.0.8:554/unicast"),
                 onvif_stream("RTP-Multicast", "UDP", "rtsp://10.0.0.8:554/stream1?profile=2"),
                 onvif_stream("RTP-Multicast", "HTTP", "http://10.0.0.8/stream1"),
                 onvif_stream("RTP-Multicast", "RTSP", "rtsp://10.0.0.8/onvif/profile2/media.smp")};
  onvif_.set_listing(listing);
  list_streams();
  ASSERT_EQ(onvif_.listing_calls().size(), 1);
  EXPECT_EQ(onvif_.listing_calls()[0].address, "10.0.0.8:8080");
  EXPECT_EQ(onvif_.listing_calls()[0].password, "p@ss:/w");
  EXPECT_EQ(message(), "choose url");
  EXPECT_EQ(rows("streams"), (QStringList{"/stream1?profile=2", "/onvif/profile2/media.smp"}));
  EXPECT_EQ(panel_->failures(), 0);

  const QString before = url_of(*dialog_);
  field("password")->setText("other");
  EXPECT_EQ(url_of(*dialog_), before) << "no stream chosen yet";
  field("password")->setText("p@ss:/w");

  list("streams")->setCurrentRow(0);
  const QUrl first(url_of(*dialog_), QUrl::StrictMode);
  EXPECT_EQ(first.userName(), "op");
  EXPECT_EQ(first.password(QUrl::FullyDecoded), "p@ss:/w");
  EXPECT_EQ(first.adjusted(QUrl::RemoveUserInfo).toString(), "rtsp://10.0.0.8:554/stream1");
  list("streams")->setCurrentRow(1);
  EXPECT_EQ(url_of(*dialog_), "rtsp://op:p%40ss%3A%2Fw@10.0.0.8/onvif/profile2/media.smp");

  field("username")->setText("admin");
  EXPECT_EQ(url_of(*dialog_), "rtsp://admin:p%40ss%3A%2Fw@10.0.0.8/onvif/profile2/media.smp");
}

TEST_F(AssistantOnvifLocal, FailedListingsCountDownTheTriesAndStoreNothing) {
  struct Row {
    const char* name;
    bool not_authorized;
    const char* error;
    const char* message;
  };
  const Row cases[] = {
      {"wrong_password", true, "401", "Wrong Username or Password tries left: 2"},
      {"wrong_again", true, "401", "Wrong Username or Password tries left: 1"},
      {"fault", false, "The camera answered a SOAP fault: ter:InvalidArgVal",
       "The camera answered a SOAP fault: ter:InvalidArgVal"},
      {"malformed", false, "The camera's answer is not XML", "The camera's answer is not XML"},
      {"timeout", false, "No answer from 10.0.0.8:8080 within 5000 ms",
       "No answer from 10.0.0.8:8080 within 5000 ms"},
      {"no_reason", false, "", "The camera gave no stream listing"},
  };
  auto* doc = document("[DEFAULT]\nuri = rtsp://10.0.0.5/main\n");
  dialog_->set_stream_cfg(doc);
  ready_to_list();
  const QString url_before = url_of(*dialog_);
  int failures = 0;
  for (const Row& row : cases) {
    SCOPED_TRACE(row.name);
    inputs::OnvifListing listing;
    listing.not_authorized = row.not_authorized;
    listing.error = row.error;
    onvif_.set_listing(listing);
    test::LogCapture log;
    list_streams();
    EXPECT_EQ(message(), row.message);
    EXPECT_EQ(rows("streams"), QStringList{"Error"});
    EXPECT_EQ(panel_->failures(), ++failures);
    EXPECT_FALSE(button("get_streams")->isEnabled());
    list("streams")->setCurrentRow(0);
    EXPECT_EQ(url_of(*dialog_), url_before) << "the Error entry composes nothing";
    if (!row.not_authorized) {
      EXPECT_TRUE(log.contains("10.0.0.8:8080"));
    }
    // Typing the password again allows another try.
    field("password")->setText("again");
    field("password")->setText("p@ss:/w");
    EXPECT_TRUE(button("get_streams")->isEnabled());
  }
  inputs::OnvifListing works;
  works.streams = QJsonArray{onvif_stream("RTP-Multicast", "RTSP", "rtsp://10.0.0.8/s")};
  onvif_.set_listing(works);
  list_streams();
  EXPECT_EQ(panel_->failures(), 0);
  EXPECT_EQ(rows("streams"), QStringList{"/s"});
  dialog_->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  EXPECT_EQ(doc->get("DEFAULT", "uri"), "rtsp://10.0.0.5/main");
}

TEST_F(AssistantOnvifLocal, ACameraThatDoesNotAnswerLeavesTheDialogResponsive) {
  auto* doc = document("[DEFAULT]\nuri = rtsp://10.0.0.5/main\n");
  dialog_->set_stream_cfg(doc);
  ready_to_list();
  inputs::OnvifListing listing;
  listing.streams = QJsonArray{onvif_stream("RTP-Multicast", "RTSP", "rtsp://10.0.0.8/late")};
  onvif_.set_listing(listing);
  gate_ = std::make_shared<test::Gate>();
  onvif_.hold_at(gate_);

  button("get_streams")->click();
  EXPECT_FALSE(button("get_streams")->isEnabled()) << "one listing at a time";
  bool ticked = false;
  QTimer::singleShot(50, [&ticked] { ticked = true; });
  EXPECT_TRUE(settle([&] { return ticked; })) << "the event loop stood still";
  ASSERT_TRUE(settle([this] { return onvif_.listing_calls().size() == 1; }));
  EXPECT_FALSE(button("get_streams")->isEnabled());
  // Typing while it runs does not allow a second listing.
  field("password")->setText("p@ss:/w2");
  EXPECT_FALSE(button("get_streams")->isEnabled());

  const QString url_before = url_of(*dialog_);
  dialog_->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  gate_->open();
  QThreadPool::globalInstance()->waitForDone();
  QTest::qWait(50);
  EXPECT_TRUE(rows("streams").isEmpty()) << "an answer after the dialog closed was applied";
  EXPECT_TRUE(message().isEmpty());
  EXPECT_EQ(url_of(*dialog_), url_before);
  EXPECT_EQ(doc->get("DEFAULT", "uri"), "rtsp://10.0.0.5/main");
  EXPECT_TRUE(button("get_streams")->isEnabled()) << "the dropped listing still holds the button";
}

TEST_F(AssistantOnvifLocal, FailedDiscoveryIsLoggedAndSearchCanBeTriedAgain) {
  onvif_.set_discovery_error("no interface for multicast");
  test::LogCapture log;
  button("search")->click();
  ASSERT_TRUE(settle([this] { return button("search")->isEnabled(); }));
  EXPECT_TRUE(rows("found").isEmpty());
  EXPECT_TRUE(log.contains("no interface for multicast"));
  onvif_.set_addresses({"http://10.0.0.7/onvif/device_service"});
  button("search")->click();
  ASSERT_TRUE(settle([this] { return list("found")->count() == 1; }));
}

// -- ONVIF through the device

class AssistantOnvifDevice : public AssistantDialog {
protected:
  void SetUp() override {
    dialog_ = open("uri");
    named<QListWidget>(dialog_.get(), "methods")->setCurrentRow(2);
    device_panel_ = dialog_->findChild<ONVIF_external*>();
  }
  QPushButton* button(const char* name) { return named<QPushButton>(device_panel_, name); }
  QLineEdit* field(const char* name) { return named<QLineEdit>(device_panel_, name); }
  QListWidget* list(const char* name) { return named<QListWidget>(device_panel_, name); }
  QString message() { return named<QLabel>(device_panel_, "message")->text(); }
  QStringList rows(const char* name) {
    QStringList texts;
    for (int row = 0; row < list(name)->count(); ++row) texts.append(list(name)->item(row)->text());
    return texts;
  }
  static QJsonObject ok(const QJsonArray& items) { return {{"_status", "OK"}, {"_items", items}}; }

  std::unique_ptr<HelpCameraEdit> dialog_;
  ONVIF_external* device_panel_ = nullptr;
};

TEST_F(AssistantOnvifDevice, SearchListsWhatTheDeviceFoundOrShowsItsError) {
  button("search")->click();
  EXPECT_FALSE(button("search")->isEnabled());
  ASSERT_TRUE(device_.answer_discovery(ok({"http://10.1.0.7:8000/onvif/device_service"})));
  EXPECT_TRUE(button("search")->isEnabled());
  EXPECT_EQ(message(), "choose IP");
  list("found")->setCurrentRow(0);
  EXPECT_EQ(field("host")->text(), "10.1.0.7:8000");

  button("search")->click();
  EXPECT_TRUE(rows("found").isEmpty());
  ASSERT_TRUE(device_.answer_discovery(
      {{"_status", "ERR"}, {"_error", "wsdiscovery: no network interface"}}));
  EXPECT_EQ(message(), "wsdiscovery: no network interface");
  EXPECT_EQ(field("host")->text(), "wsdiscovery: no network interface");
  EXPECT_TRUE(button("search")->isEnabled());
}

TEST_F(AssistantOnvifDevice, ASecondListingReplacesTheFirst) {
  field("host")->setText("10.1.0.7");
  field("username")->setText("op");
  field("password")->setText("pw");
  ASSERT_TRUE(button("get_streams")->isEnabled()) << "a typed host is enough through the device";
  button("get_streams")->click();
  ASSERT_TRUE(device_.answer_listing(
      ok({onvif_stream("RTP-Multicast", "RTSP", "rtsp://10.1.0.7:554/old?x=1")})));
  EXPECT_EQ(rows("streams"), QStringList{"/old?x=1"});
  EXPECT_EQ(message(), "choose url");
  list("streams")->setCurrentRow(0);
  EXPECT_EQ(url_of(*dialog_), "rtsp://op:pw@10.1.0.7:554/old");

  button("get_streams")->click();
  ASSERT_TRUE(device_.answer_listing(
      ok({onvif_stream("RTP-Multicast", "RTSP", "rtsp://10.1.0.7:554/new1"),
          onvif_stream("RTP-Multicast", "RTSP", "rtsp://10.1.0.7:554/new2")})));
  EXPECT_EQ(rows("streams"), (QStringList{"/new1", "/new2"}));
  list("streams")->setCurrentRow(0);
  EXPECT_EQ(url_of(*dialog_), "rtsp://op:pw@10.1.0.7:554/new1");
  ASSERT_EQ(device_.listing_calls.size(), 2);
  EXPECT_EQ(device_.listing_calls[1].address, "10.1.0.7");
}

TEST_F(AssistantOnvifDevice, RefusedOrEmptyListingsAsTheDeviceReportsThem) {
  field("host")->setText("10.1.0.7");
  field("username")->setText("op");
  field("password")->setText("wrong");
  button("get_streams")->click();
  ASSERT_TRUE(
      device_.answer_listing(ok({onvif_stream("RTP-Multicast", "RTSP", "rtsp://10.1.0.7/kept")})));
  button("get_streams")->click();
  ASSERT_TRUE(device_.answer_listing(ok({})));
  EXPECT_EQ(rows("streams"), QStringList{"/kept"}) << "OK without streams changes nothing";

  button("get_streams")->click();
  ASSERT_TRUE(device_.answer_listing({{"_status", "Wrong credentials for 10.1.0.7"}}));
  EXPECT_EQ(message(), "Wrong credentials for 10.1.0.7");
  EXPECT_TRUE(rows("streams").isEmpty());
}

TEST_F(AssistantOnvifDevice, AnswersAfterTheDialogClosedAreDropped) {
  button("search")->click();
  dialog_->reject();
  ASSERT_TRUE(device_.answer_discovery(ok({"http://10.1.0.7/onvif/device_service"})));
  EXPECT_TRUE(rows("found").isEmpty());
}

TEST_F(AssistantDialog, WithoutAdministratorAccessTheDeviceSearchSaysItGotNoAnswer) {
  HelpCameraEditOptions options;
  options.onvif = onvif_.backend();
  options.product_sheet_path = sheet_path_;
  HelpCameraEdit dialog(&manager_, "uri", services_, std::move(options));
  auto* panel = dialog.findChild<ONVIF_external*>();
  named<QPushButton>(panel, "search")->click();
  EXPECT_EQ(named<QLabel>(panel, "message")->text(), "No answer from the device");
  EXPECT_TRUE(named<QPushButton>(panel, "search")->isEnabled());
}

}  // namespace
