// The web windows without a device: which requests get the Grafana key, a
// Grafana window that has no tunnel to show, opening it from its tree item,
// and the browser frame itself (its profile, busy indicator, progress bar,
// downloads and disposal) against a page served on loopback.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "conn/secured_connection_manager.h"
#include "core/resource_names.h"
#include "core/settings.h"
#include "online/grafana_request_interceptor.h"
#include "online/grafana_window.h"
#include "online/web_window_classes.h"
#include "shell/detachable_tab_widget.h"
#include "shell/main_area.h"
#include "shell/window_openers.h"
#include "support/test_shell_window.h"
#include "web_test_support.h"
#include "widgets/indicator_progress_bar.h"

#include <QDir>

namespace corvexa::online::web_window_test {

using namespace std::chrono_literals;

// Checks web windows in three steps: the rule that picks the URLs belonging to a device's Grafana,
// Grafana windows with no address to load, and the shared browser frame, driven through
// PlainWebWindow with an address and download target set by the test. WebWindowTest provides the
// shell and main area, and a RecordingServer with the routes of serve_site acts as the site. A
// window starts loading only after a delay, so spies and slots are attached between its
// construction and the first wait. The download tests let that first load end before they request
// a file.
QJsonObject grafana_item(const QString& id = "dev-7") {
  return {{"type", "grafana"}, {"id", id}, {"name", "Yard"}, {"ip", "10.0.0.7"}};
}

struct AddressCase {
  const char* name;
  const char* request;
  bool gets_key;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes.
void PrintTo(const AddressCase& row, std::ostream* out) { *out << row.name; }

class GrafanaAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(GrafanaAddressTest, OnlyTheTunnelsHostAndPortGetTheKey) {
  const QUrl grafana("http://localhost:23001/grafana/");
  EXPECT_EQ(is_grafana_request(QUrl(GetParam().request), grafana), GetParam().gets_key);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, GrafanaAddressTest,
    ::testing::Values(
        AddressCase{"dashboard", "http://localhost:23001/grafana/d/abc?orgId=1", true},
        AddressCase{"api_beside_dashboards", "http://localhost:23001/api/health", true},
        AddressCase{"host_in_capitals", "http://LOCALHOST:23001/public/app.js", true},
        AddressCase{"same_host_other_port", "http://localhost:23002/grafana/", false},
        AddressCase{"same_host_default_port", "http://localhost/grafana/", false},
        AddressCase{"loopback_by_number", "http://127.0.0.1:23001/grafana/", false},
        AddressCase{"other_host_same_port", "http://cdn.example:23001/grafana/", false},
        AddressCase{"other_host", "https://grafana.com/api/plugins", false},
        AddressCase{"host_as_path", "http://example.org/localhost:23001/", false},
        AddressCase{"data_url", "data:text/plain,localhost:23001", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The tests' main window, with a busy indicator for the windows to drive.
class WebShellWindow : public corvexa::test::TestShellWindow {
public:
  // Call this before making a window from services(), as the load test does, so that the window
  // starts out with the indicator.
  void set_busy_bar(IndicatorProgressBar* bar) { services_.busy_bar = bar; }
};

class WebWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    shell_.set_main_area(area_);
    shell_.setCentralWidget(area_);
    shell_.show();
  }

  WebShellWindow shell_;
  // Owned by shell_ as its Qt parent, hence no delete here. Members are built in declaration
  // order, so shell_ has to stay above it.
  shell::MainArea* area_ = new shell::MainArea(&shell_);
};

// How the device's connection stands when its Grafana window opens.
enum class Connection { NO_MANAGER, NO_RECORD, RECORD_WITHOUT_TUNNEL };

struct EmptyCase {
  const char* name;
  Connection connection;
};

void PrintTo(const EmptyCase& row, std::ostream* out) { *out << row.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from WebWindowTest.
class GrafanaWithoutTunnelTest : public WebWindowTest,
                                 public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(GrafanaWithoutTunnelTest, WindowOpensEmptyOnTheDevicesOwnProfile) {
  conn::SecuredConnectionManager cman;
  if (GetParam().connection != Connection::NO_MANAGER) shell_.set_cman(&cman);
  if (GetParam().connection == Connection::RECORD_WITHOUT_TUNNEL) {
    // The id is the default of grafana_item(), so the lookup for the window meets this record.
    // Nothing connects it, so it has no tunnel port to build an address from.
    ASSERT_TRUE(cman.get_connection("dev-7", true));
  }

  // A missing manager, a missing record and a missing tunnel all give the same empty address.
  EXPECT_EQ(GrafanaWindow::get_url_str(grafana_item(), shell_.services().cman), "");
  GrafanaWindow window(shell_.services(), grafana_item(), GRAFANA_ICON);
  QSignalSpy started(window.page(), &QWebEnginePage::loadStarted);
  // wait() returns false on timeout. Five load delays pass without a loadStarted, so a load that
  // was merely postponed would be noticed.
  EXPECT_FALSE(started.wait(int(WEB_LOAD_DELAY.count()) * 5));
  EXPECT_FALSE(window.start_url().isValid());
  EXPECT_TRUE(window.page()->url().isEmpty());
  EXPECT_EQ(window.tab_color(), GRAFANA_COLOR);
  EXPECT_EQ(window.unique_id(), shell::unique_id_candidate(grafana_item(), "GrafanaWindow"));

  QWebEngineProfile* profile = window.profile();
  // The storage name is "ai-" plus the device id, here dev-7. A named profile keeps its cookies on
  // disk, and the id in the name keeps devices apart; without a name the profile would be off the
  // record and forget them.
  EXPECT_EQ(profile->storageName(), "ai-dev-7");
  EXPECT_FALSE(profile->isOffTheRecord());
  EXPECT_NE(profile->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
  EXPECT_TRUE(profile->persistentStoragePath().endsWith("ai-dev-7"));
}

// The last argument turns each row's name into part of the test name, so names must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Connections, GrafanaWithoutTunnelTest,
    ::testing::Values(EmptyCase{"no_connection_manager", Connection::NO_MANAGER},
                      EmptyCase{"no_connection_record", Connection::NO_RECORD},
                      EmptyCase{"record_before_its_tunnel", Connection::RECORD_WITHOUT_TUNNEL}),
    [](const auto& info) { return std::string(info.param.name); });

// Catches what the openers hand to the desktop's browser.
class UrlCatcher : public QObject {
  Q_OBJECT
public:
  QList<QUrl> urls;
public Q_SLOTS:
  // QDesktopServices calls this by its name "open", so it must remain a slot taking a QUrl.
  void open(const QUrl& url) { urls << url; }
};

TEST_F(WebWindowTest, GrafanaItemOpensOneTabAndWithoutAddressNothingExternally) {
  register_web_window_classes();
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("http", &catcher, "open");

  shell::open_archive_window(grafana_item());
  // Opening an equal item again must not add a second tab, so the count stays at one.
  shell::open_archive_window(grafana_item());
  ASSERT_EQ(area_->get_all_widgets().size(), 1);
  auto* window = qobject_cast<GrafanaWindow*>(area_->get_all_widgets().first());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(area_->tabs()->tabText(0), "Yard - grafana");

  // Preferring the external browser, a device without a tunnel has no address.
  set_settings_ui_value("grafana_use_external_browser", true);
  // dev-8 is not open yet. Were this dev-7 again, the unchanged count could come from its existing
  // tab instead of from the missing address.
  shell::open_archive_window(grafana_item("dev-8"));
  EXPECT_EQ(area_->get_all_widgets().size(), 1);
  EXPECT_TRUE(shell::grafana_external_address(grafana_item("dev-8")).isEmpty());
  // Leaves time for a URL handed over through the event loop to reach the catcher before the list
  // is checked.
  QTest::qWait(50);
  EXPECT_TRUE(catcher.urls.isEmpty());
  // The handler is registered for the whole process and points at the local catcher, so it is
  // removed before the catcher goes out of scope.
  QDesktopServices::unsetUrlHandler("http");
}

// A web window on any address, choosing download targets without a dialog.
class PlainWebWindow : public AbstractWebWindow {
  Q_OBJECT
public:
  PlainWebWindow(const shell::AppServices& services, const QJsonObject& config, QString url,
                 QString download_target)
      : AbstractWebWindow(services, config, GRAFANA_ICON),
        url_(std::move(url)),
        download_target_(std::move(download_target)) {
    // Called here because virtual calls from the base constructor would not reach the overrides
    // below, and because both members must be set before those overrides return them.
    build();
  }
  QStringList offered;  // "<proposed path> <filter>" per download

protected:
  // Holds a value even for an empty address, which the disposal test passes.
  std::optional<QString> get_url() override { return url_; }
  std::unique_ptr<QWebEngineUrlRequestInterceptor> get_request_interceptor() override {
    return nullptr;
  }
  // An empty result stands for a cancelled dialog, and the download is then refused.
  QString choose_download_path(const QString& proposed, const QString& filter) override {
    offered << proposed + " " + filter;
    return download_target_;
  }

private:
  QString url_;
  QString download_target_;
};

httplib::Server::Handler html(const std::string& body) {
  // The body is captured by value because the handler outlives this call.
  return [body](const httplib::Request&, httplib::Response& response) {
    response.set_content(body, "text/html");
  };
}

void serve_site(httplib::Server& server) {
  server.Get("/", html("<html><head><title>Site</title></head><body>hello</body></html>"));
  server.Get("/files/report.csv", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Disposition", "attachment; filename=\"report.csv\"");
    response.set_content("a,b\n1,2\n", "text/csv");
  });
  // Promises a megabyte, sends a line and drops the connection.
  server.Get("/files/broken.csv", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Disposition", "attachment; filename=\"broken.csv\"");
    // The server asks for content until the promised 1000000 bytes are sent. The first call, at
    // offset 0, writes 4 bytes; the next comes with offset 4 and returns false, which breaks the
    // transfer off with 999996 bytes missing.
    response.set_content_provider(1000000, "text/csv",
                                  [](size_t offset, size_t, httplib::DataSink& sink) {
                                    if (offset > 0) return false;
                                    return sink.write("a,b\n", 4);
                                  });
  });
}

// The texts of the "Download result" boxes the window shows.
QStringList download_results(const QWidget& window) {
  QStringList texts;
  // Finds boxes only while they are children of the window; the title filter keeps other messages
  // out.
  for (const QMessageBox* box : window.findChildren<QMessageBox*>())
    if (box->windowTitle() == "Download result") texts << box->text();
  return texts;
}

TEST_F(WebWindowTest, LoadRunsTheBusyIndicatorOnceAndResetsTheProgressBar) {
  // Declared before the window, so it is destroyed after it and the window never outlives the
  // indicator it drives.
  IndicatorProgressBar busy;
  shell_.set_busy_bar(&busy);
  test::RecordingServer site(serve_site);
  const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(site.port());
  PlainWebWindow window(shell_.services(), {{"id", "site"}}, url, {});
  EXPECT_EQ(window.progress_bar()->maximumHeight(), 14);
  EXPECT_EQ(window.progress_bar()->width(), 120);
  EXPECT_TRUE(window.progress_bar()->isTextVisible());

  // Qt runs slots in the order they were connected. The window's own were connected during
  // construction, so these lambdas read the counter and bar after the window has updated them.
  QList<int> busy_while_loading;
  QObject::connect(window.page(), &QWebEnginePage::loadStarted,
                   [&] { busy_while_loading << busy.counter(); });
  QList<int> progress;
  QObject::connect(window.page(), &QWebEnginePage::loadProgress,
                   [&](int) { progress << window.progress_bar()->value(); });
  ASSERT_EQ(test::wait_for_load(window.page()), std::optional<bool>(true));
  EXPECT_EQ(window.page()->title(), "Site");
  // A single entry of 1 means one load start and one indicator start; a doubled start would show
  // as 2.
  EXPECT_EQ(busy_while_loading, QList<int>{1});
  EXPECT_FALSE(progress.isEmpty());
  EXPECT_EQ(busy.counter(), 0);
  // A reset QProgressBar with the default range 0 to 100 holds -1, one below its minimum, which
  // differs from a bar showing 0 percent.
  EXPECT_EQ(window.progress_bar()->value(), -1);  // reset

  // The automatic stop of that load must not take away someone else's start.
  busy.start();
  // Waits 300 ms past the automatic stop. A stop still pending from the finished load would fire
  // in this time and take the counter from 1 to 0.
  QTest::qWait(WEB_BUSY_AUTO_STOP_SEC * 1000 + 300);
  EXPECT_EQ(busy.counter(), 1);
}

struct DownloadCase {
  const char* name;
  bool choose_file;
};

void PrintTo(const DownloadCase& row, std::ostream* out) { *out << row.name; }

class WebDownloadTest : public WebWindowTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(WebDownloadTest, GoesToTheChosenFileOrIsRefused) {
  test::RecordingServer site(serve_site);
  QTemporaryDir folder;
  const QString target = folder.filePath("saved.csv");
  PlainWebWindow window(shell_.services(), {{"id", "site"}},
                        QStringLiteral("http://127.0.0.1:%1/").arg(site.port()),
                        GetParam().choose_file ? target : QString());
  ASSERT_EQ(test::wait_for_load(window.page()), std::optional<bool>(true));

  // The request belongs to the browser engine, so a QPointer is used: it turns null if the object
  // is deleted.
  QPointer<QWebEngineDownloadRequest> request;
  // Connected after the window's own handler, so once the request is set, the window has already
  // asked for a path and filled in the offered list.
  QObject::connect(window.profile(), &QWebEngineProfile::downloadRequested,
                   [&](QWebEngineDownloadRequest* download) { request = download; });
  QSignalSpy ended(&window, &AbstractWebWindow::download_ended);
  window.page()->download(
      QUrl(QStringLiteral("http://127.0.0.1:%1/files/report.csv").arg(site.port())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !request.isNull(); }, 10000));
  // The proposal keeps the folder from the URL, and the filter follows the file's ending.
  EXPECT_EQ(window.offered, QStringList{"/files/report.csv *.csv"});

  if (GetParam().choose_file) {
    ASSERT_TRUE(ended.wait(10000));
    // The signal carries the target path first and whether the download succeeded second.
    EXPECT_EQ(ended.at(0).at(0).toString(), target);
    EXPECT_TRUE(ended.at(0).at(1).toBool());
    EXPECT_EQ(download_results(window), QStringList{"Download finished"});
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "a,b\n1,2\n");
  } else {
    EXPECT_EQ(request->state(), QWebEngineDownloadRequest::DownloadCancelled);
    // A refused download must not report an end: no signal within half a second, no file and no
    // result box.
    EXPECT_FALSE(ended.wait(500));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_TRUE(download_results(window).isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Choices, WebDownloadTest,
                         ::testing::Values(DownloadCase{"file_chosen", true},
                                           DownloadCase{"dialog_cancelled", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// How a download goes wrong after the file was chosen.
enum class Failure { CONNECTION_DROPPED, TARGET_FOLDER_IS_A_FILE };

struct FailedDownloadCase {
  const char* name;
  Failure failure;
};

void PrintTo(const FailedDownloadCase& row, std::ostream* out) { *out << row.name; }

class FailedDownloadTest : public WebWindowTest,
                           public ::testing::WithParamInterface<FailedDownloadCase> {};

TEST_P(FailedDownloadTest, ResultSaysItFailedAndWhy) {
  test::RecordingServer site(serve_site);
  QTemporaryDir folder;
  QString target = folder.filePath("saved.csv");
  QString path = "/files/report.csv";
  if (GetParam().failure == Failure::CONNECTION_DROPPED) path = "/files/broken.csv";
  if (GetParam().failure == Failure::TARGET_FOLDER_IS_A_FILE) {
    // Opening for writing creates "plain" as an ordinary file. The target "plain/saved.csv" then
    // needs a folder of that name, which cannot exist, so the write fails although the server
    // answers properly.
    QFile in_the_way(folder.filePath("plain"));
    ASSERT_TRUE(in_the_way.open(QIODevice::WriteOnly));
    target = folder.filePath("plain/saved.csv");
  }
  const QString site_url = QStringLiteral("http://127.0.0.1:%1").arg(site.port());
  PlainWebWindow window(shell_.services(), {{"id", "site"}}, site_url + "/", target);
  ASSERT_EQ(test::wait_for_load(window.page()), std::optional<bool>(true));

  QPointer<QWebEngineDownloadRequest> request;
  QObject::connect(window.profile(), &QWebEngineProfile::downloadRequested,
                   [&](QWebEngineDownloadRequest* download) { request = download; });
  QSignalSpy ended(&window, &AbstractWebWindow::download_ended);
  window.page()->download(QUrl(site_url + path));
  ASSERT_TRUE(ended.wait(20000));
  EXPECT_EQ(ended.at(0).at(0).toString(), target);
  EXPECT_FALSE(ended.at(0).at(1).toBool());
  // The request is dereferenced from here on, so a null pointer has to end the test.
  ASSERT_FALSE(request.isNull());
  // Taken from the engine instead of being spelled out, as its wording is not ours; the box has to
  // show the same text.
  const QString reason = request->interruptReasonString();
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_EQ(download_results(window), QStringList{"Download failed: " + reason});
  // Ended for good, and no partial file is left under the chosen name.
  EXPECT_TRUE(QTest::qWaitFor([&] { return request->isFinished(); }, 5000));
  EXPECT_FALSE(QFile::exists(target));
  // Counted after the request has finished, so a second report sent on the way there would be
  // seen.
  EXPECT_EQ(ended.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedDownloadTest,
                         ::testing::Values(FailedDownloadCase{"connection_dropped",
                                                              Failure::CONNECTION_DROPPED},
                                           FailedDownloadCase{"target_folder_is_a_file",
                                                              Failure::TARGET_FOLDER_IS_A_FILE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebWindowTest, StopDisposesPageProfileAndViewInThatOrder) {
  PlainWebWindow window(shell_.services(), {{"id", "site"}}, {}, {});
  QStringList gone;
  // Qt WebEngine requires a page to be deleted before its profile, so the order is part of the
  // contract and not a detail.
  QObject::connect(window.page(), &QObject::destroyed, [&] { gone << "page"; });
  QObject::connect(window.profile(), &QObject::destroyed, [&] { gone << "profile"; });
  QObject::connect(window.view(), &QObject::destroyed, [&] { gone << "view"; });
  window.stop();
  // Checked without running the event loop, so stop() must delete the three at once; deleteLater()
  // would leave the list empty here.
  EXPECT_EQ(gone, (QStringList{"page", "profile", "view"}));
  EXPECT_EQ(window.page(), nullptr);
  EXPECT_EQ(window.profile(), nullptr);
  EXPECT_EQ(window.view(), nullptr);
  window.stop();  // the close sequence may stop a window again
  EXPECT_EQ(gone.size(), 3);
}

}  // namespace corvexa::online::web_window_test

#include "web_window_test.moc"
