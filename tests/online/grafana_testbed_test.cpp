// Grafana windows on simulated devices through real ssh tunnels: the page
// opens only with the device's key (from the credential store, else from its
// record); without one the device is not asked and the window says where the
// key is entered; the key goes to the device's Grafana and to no other host, each device keeps its
// own cookies (also after its window was closed and opened again), and the external browser gets
// the tunnel's address.
//
// Runs inside a private D-Bus session (see CMakeLists.txt) with its own
// keyring daemon, so the key takes the real credential store's path.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QWebEnginePage>
#include <memory>

#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "devices/credential_store.h"
#include "online/grafana_window.h"
#include "online/web_window_classes.h"
#include "shell/detachable_tab_widget.h"
#include "shell/main_area.h"
#include "shell/window_openers.h"
#include "support/device_testbed.h"
#include "support/private_keyring.h"
#include "support/test_shell_window.h"
#include "support/testbed_connections.h"
#include "web_test_support.h"

namespace corvexa::online::grafana_testbed_test {

using namespace std::chrono_literals;

constexpr const char* DEVICE_GRAFANA_KEY = "glsa_devsim_0123456789abcdef";

conn::SecuredConnectionOptions testbed_options() {
  return corvexa::test::testbed_connection_options(25100);
}

// Catches what the openers hand to the desktop's browser.
class UrlCatcher : public QObject {
  Q_OBJECT
public:
  QList<QUrl> urls;
public Q_SLOTS:
  void open(const QUrl& url) { urls << url; }
};

class GrafanaTestbedTest : public ::testing::Test {
protected:
  void SetUp() override {
    start_keyring();
    if (HasFatalFailure()) return;
    bed_ = std::make_unique<corvexa::test::DeviceTestbed>(2, get_settings_dir());
    ASSERT_TRUE(bed_->ok()) << bed_->error().toStdString();
    devices_ = bed_->registered_devices();
    ASSERT_EQ(devices_.size(), 2);
    cman_ = std::make_unique<conn::SecuredConnectionManager>(testbed_options());
    for (const QJsonObject& device : devices_)
      ASSERT_EQ(cman_->_connect(device), conn::AttemptResult::CONNECTED)
          << cman_->get_connection(device.value("id").toString())->dump_str().toStdString();

    register_web_window_classes();
    shell_.set_cman(cman_.get());
    shell_.set_main_area(area_);
    shell_.setCentralWidget(area_);
    shell_.show();
  }
  void TearDown() override {
    if (area_) area_->close_all_widgets();
    cman_.reset();
    bed_.reset();
  }

  void start_keyring() { ASSERT_TRUE(corvexa::test::start_private_keyring()); }

  // The device's Grafana item, as the archive tree hands it out.
  QJsonObject item(int index) const {
    QJsonObject record = devices_.at(index - 1);
    record["type"] = "grafana";
    return record;
  }
  void store_key(int index, const QString& key) {
    const devices::CredentialResult stored =
        devices::CredentialStore().write(item(index).value("id").toString(), key);
    ASSERT_TRUE(stored.ok) << stored.error.toStdString();
  }
  int guest_port(int index) const {
    return *cman_->get_connection(item(index).value("id").toString())->local_guest_api_port;
  }
  // Opens the device's Grafana item and waits until its page loaded.
  GrafanaWindow* open_loaded(int index) { return open_loaded(item(index)); }
  GrafanaWindow* open_loaded(const QJsonObject& record) {
    shell::open_archive_window(record);
    for (shell::MainAreaWindow* window : area_->get_all_widgets()) {
      auto* grafana = qobject_cast<GrafanaWindow*>(window);
      if (!grafana || grafana->config() != record) continue;
      EXPECT_TRUE(test::wait_for_load(grafana->page()).has_value()) << "the page never loaded";
      return grafana;
    }
    ADD_FAILURE() << "no Grafana window for " << record.value("name").toString().toStdString();
    return nullptr;
  }
  // The paths the device's guest API was asked for, oldest first.
  QStringList requested_paths(int index) const {
    QStringList paths;
    for (const QJsonObject& request : bed_->requests(index))
      if (request.value("api") == "guest") paths << request.value("path").toString();
    return paths;
  }
  QString script_text(GrafanaWindow* window, const QString& script) {
    return test::run_script(window->page(), script).value_or(QVariant("<no answer>")).toString();
  }

  std::unique_ptr<corvexa::test::DeviceTestbed> bed_;
  QList<QJsonObject> devices_;
  std::unique_ptr<conn::SecuredConnectionManager> cman_;
  corvexa::test::TestShellWindow shell_;
  shell::MainArea* area_ = new shell::MainArea(&shell_);
};

// A synchronous request from the page's own script: its status.
QString same_origin_status(const QString& path) {
  return QStringLiteral(
             "(function(){var x=new XMLHttpRequest();x.open('GET','%1',false);x.send();"
             "return String(x.status);})()")
      .arg(path);
}

QString add_image(const QString& url) {
  return QStringLiteral(
             "(function(){var i=document.createElement('img');i.src='%1';"
             "document.body.appendChild(i);return 'added';})()")
      .arg(url);
}

TEST_F(GrafanaTestbedTest, PageOpensOnlyWithTheKeyWhichGoesToNoOtherHost) {
  store_key(1, DEVICE_GRAFANA_KEY);
  test::RecordingServer elsewhere([](httplib::Server& server) {
    server.Get(R"(/.*\.png)", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("", "image/png");
    });
  });

  GrafanaWindow* keyed = open_loaded(1);
  ASSERT_NE(keyed, nullptr);
  EXPECT_EQ(keyed->start_url().toString(),
            QStringLiteral("http://localhost:%1/grafana/").arg(guest_port(1)));
  EXPECT_EQ(keyed->page()->title(), "Grafana");
  EXPECT_TRUE(script_text(keyed, "document.body.innerText").contains("Detections"));
  // The dashboards' own requests to the device carry the key too.
  EXPECT_EQ(script_text(keyed, same_origin_status("/grafana/api/health")), "200");

  // Pictures the page takes from other hosts, one on the same host name.
  const QString same_name = QStringLiteral("http://localhost:%1/avatar.png").arg(elsewhere.port());
  const QString by_number = QStringLiteral("http://127.0.0.1:%1/logo.png").arg(elsewhere.port());
  EXPECT_EQ(script_text(keyed, add_image(same_name)), "added");
  EXPECT_EQ(script_text(keyed, add_image(by_number)), "added");
  for (const char* path : {"/avatar.png", "/logo.png"}) {
    const std::optional<test::SeenRequest> seen = elsewhere.wait_for(path);
    ASSERT_TRUE(seen) << path << " was never requested";
    EXPECT_EQ(seen->authorization, "") << path;
  }
}

TEST_F(GrafanaTestbedTest, WithoutAKeyTheDeviceIsNotAskedAndThePageSaysWhereToEnterIt) {
  // A record from before the credential store still has its key with it.
  QJsonObject with_record_key = item(1);
  with_record_key["grafana_api_key"] = DEVICE_GRAFANA_KEY;
  GrafanaWindow* keyed = open_loaded(with_record_key);
  ASSERT_NE(keyed, nullptr);
  EXPECT_EQ(keyed->page()->title(), "Grafana");
  EXPECT_TRUE(requested_paths(1).contains("/grafana/"));

  GrafanaWindow* unkeyed = open_loaded(2);
  ASSERT_NE(unkeyed, nullptr);
  EXPECT_FALSE(unkeyed->start_url().isValid());
  EXPECT_EQ(script_text(unkeyed, "document.body.innerText").trimmed(), GRAFANA_NO_KEY_MESSAGE);
  // Long enough for a delayed load to have reached the device.
  QTest::qWait(int(WEB_LOAD_DELAY.count()) * 5);
  EXPECT_TRUE(requested_paths(2).filter(QRegularExpression("^/grafana")).isEmpty())
      << requested_paths(2).join(' ').toStdString();
}

TEST_F(GrafanaTestbedTest, EachDeviceKeepsItsOwnCookiesAlsoAfterReopening) {
  store_key(1, DEVICE_GRAFANA_KEY);
  store_key(2, DEVICE_GRAFANA_KEY);
  GrafanaWindow* first = open_loaded(1);
  GrafanaWindow* second = open_loaded(2);
  ASSERT_TRUE(first && second);

  // Cookies ignore ports: in one shared profile the second would replace the first.
  const QString set = "document.cookie='grafana_session=%1; max-age=3600; path=/'; 'set'";
  EXPECT_EQ(script_text(first, set.arg("one")), "set");
  EXPECT_EQ(script_text(second, set.arg("two")), "set");
  EXPECT_EQ(script_text(first, "document.cookie"), "grafana_session=one");
  EXPECT_EQ(script_text(second, "document.cookie"), "grafana_session=two");

  area_->close_tab(area_->tabs()->indexOf(first));
  GrafanaWindow* reopened = open_loaded(1);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(script_text(reopened, "document.cookie"), "grafana_session=one");
}

TEST_F(GrafanaTestbedTest, ExternalBrowserGetsTheTunnelsGrafanaAddress) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("http", &catcher, "open");
  set_settings_ui_value("grafana_use_external_browser", true);
  shell::open_archive_window(item(1));
  QTest::qWait(50);
  EXPECT_EQ(catcher.urls,
            QList<QUrl>{QUrl(QStringLiteral("http://localhost:%1/grafana/").arg(guest_port(1)))});
  EXPECT_TRUE(area_->get_all_widgets().isEmpty());
  QDesktopServices::unsetUrlHandler("http");
}

}  // namespace corvexa::online::grafana_testbed_test

#include "grafana_testbed_test.moc"
