// The version check: which lines and whether the update button show for the
// installed version against the published production and test versions, with
// channels that answer, fail, time out or serve something that is no version.

#include <gtest/gtest.h>
#include <httplib.h>

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <thread>

#include "core/settings.h"
#include "shell/version_check_widget.h"
#include "support/temp_home.h"

namespace corvexa::shell_test {

using namespace std::chrono_literals;
using shell::VersionCheckOptions;
using shell::VersionCheckWidget;

// How one channel's file is served.
struct Channel {
  int status = 200;       // 0: the path is not served at all (404)
  std::string body;       // the file's content
  bool too_slow = false;  // answers only after the check gave up
};

// Published version files on a free loopback port, served from their own thread.
class VersionServer {
public:
  VersionServer(Channel production, Channel test) {
    serve("/prod/version.txt", std::move(production));
    serve("/test/version.txt", std::move(test));
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the thread listens would be lost and join() would wait
    // for ever, so the server is running before this returns.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~VersionServer() {
    server_.stop();
    thread_.join();
  }
  QString base_address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }

private:
  void serve(const std::string& path, Channel channel) {
    if (channel.status == 0) return;
    server_.Get(path, [channel](const httplib::Request&, httplib::Response& response) {
      if (channel.too_slow) std::this_thread::sleep_for(1s);
      response.status = channel.status;
      response.set_content(channel.body, "text/plain");
    });
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

struct Outcome {
  const char* first_line;
  const char* second_line;
  bool button;
};

struct VersionCase {
  const char* name;
  const char* installed;  // nullptr: no version file
  Channel production;
  Channel test;
  Outcome expected;
};

// Readable case names in the test listing.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class VersionCheckTest : public ::testing::TestWithParam<VersionCase> {
protected:
  VersionCheckOptions options_for(const VersionServer& server) {
    VersionCheckOptions options;
    options.installed_version_file = folder_.filePath("version");
    options.base_address = server.base_address();
    options.update_site = "https://updates.example.test/console";
    options.start_delay = 0ms;
    return options;
  }
  QTemporaryDir folder_;
};

TEST_P(VersionCheckTest, ShowsLinesAndButtonForThePublishedVersions) {
  const VersionCase& c = GetParam();
  ASSERT_TRUE(folder_.isValid());
  if (c.installed) {
    ASSERT_TRUE(test::write_file(folder_.filePath("version"), c.installed));
  }
  VersionServer server(c.production, c.test);
  VersionCheckWidget widget(options_for(server));
  QSignalSpy checked(&widget, &VersionCheckWidget::checked);
  ASSERT_TRUE(checked.wait(5000));
  EXPECT_EQ(widget.first_line()->text(), c.expected.first_line);
  EXPECT_EQ(widget.second_line()->text(), c.expected.second_line);
  EXPECT_EQ(!widget.update_button()->isHidden(), c.expected.button);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, VersionCheckTest,
    ::testing::Values(VersionCase{"installed_equals_test",
                                  "1.4.2\n",
                                  {200, "1.4.3\n"},
                                  {200, "1.4.2\n"},
                                  {"", "Your version is up to date", false}},
                      VersionCase{"installed_equals_production",
                                  "  2.0.1  \nbuilt somewhere\n",
                                  {200, "2.0.1"},
                                  {200, "2.1.0-rc1"},
                                  {"", "Your version is up to date", false}},
                      VersionCase{"no_installed_file_test_missing",
                                  nullptr,
                                  {200, "1.4.3\n"},
                                  {0, ""},
                                  {"Production version available 1.4.3", "", true}},
                      VersionCase{"no_installed_file_test_too_slow",
                                  nullptr,
                                  {200, "1.4.3\n"},
                                  {200, "1.4.2\n", true},
                                  {"Production version available 1.4.3", "", true}},
                      VersionCase{"older_installed_both_offered",
                                  "1.4.1",
                                  {200, "1.4.3"},
                                  {200, "1.5.0-beta.2"},
                                  {"Production version available 1.4.3",
                                   "Test version available 1.5.0-beta.2", true}},
                      VersionCase{"error_page_and_server_error_are_unknown",
                                  "1.4.1",
                                  {200, "<html><body>Not here</body></html>"},
                                  {503, "1.4.9"},
                                  {"", "", false}},
                      VersionCase{"junk_production_test_offered",
                                  "1.4.1",
                                  {200, std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
                                  {200, "\n\n1.4.4\n"},
                                  {"", "Test version available 1.4.4", true}},
                      VersionCase{"junk_installed_is_unknown",
                                  "<<not a version>>",
                                  {200, "1.4.2"},
                                  {0, ""},
                                  {"Production version available 1.4.2", "", true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VersionCheck, UnreachableServerShowsNothing) {
  QTemporaryDir folder;
  ASSERT_TRUE(test::write_file(folder.filePath("version"), "1.4.2"));
  VersionCheckOptions options;
  options.installed_version_file = folder.filePath("version");
  {
    // A port that was free a moment ago: nobody listens there.
    httplib::Server probe;
    options.base_address =
        QStringLiteral("http://127.0.0.1:%1").arg(probe.bind_to_any_port("127.0.0.1"));
  }
  options.start_delay = 0ms;
  VersionCheckWidget widget(options);
  QSignalSpy checked(&widget, &VersionCheckWidget::checked);
  ASSERT_TRUE(checked.wait(5000));
  EXPECT_TRUE(widget.first_line()->text().isEmpty());
  EXPECT_TRUE(widget.second_line()->text().isEmpty());
  EXPECT_TRUE(widget.update_button()->isHidden());
}

// Receives what the widget hands to the desktop's browser.
class UrlCatcher : public QObject {
  Q_OBJECT
public:
  QList<QUrl> urls;
public Q_SLOTS:
  void open(const QUrl& url) { urls.append(url); }
};

TEST(VersionCheck, ButtonOpensTheUpdateSiteFromTheSettings) {
  VersionServer server({200, "9.9.9"}, {0, ""});
  set_settings_ui_value(shell::VERSION_BASE_ADDRESS_KEY, server.base_address());
  set_settings_ui_value(shell::UPDATE_SITE_KEY, "https://updates.example.test/get");
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "open");
  // Built from the settings with the normal delay; the build folder's own
  // version file is older than the published one.
  VersionCheckWidget widget;
  QSignalSpy checked(&widget, &VersionCheckWidget::checked);
  ASSERT_TRUE(checked.wait(5000));
  EXPECT_EQ(widget.first_line()->text(), "Production version available 9.9.9");
  ASSERT_FALSE(widget.update_button()->isHidden());
  widget.update_button()->click();
  QDesktopServices::unsetUrlHandler("https");
  EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl("https://updates.example.test/get")});
}

}  // namespace corvexa::shell_test

#include "version_check_test.moc"
