// An alerts dashboard over a simulated device reached through the connection
// manager's tunnel: the seeded alerts pulled on registration, "OK" once the
// pull and the live feed work, the items the video buttons hand to the
// openers, and a clip downloaded and played when its alert is selected.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

#include "api/api_async_comunicator.h"
#include "api/connection_lookup.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "dashboards/alerts/alert_area.h"
#include "dashboards/alerts/alert_details_widget.h"
#include "dashboards/alerts/alert_record_view.h"
#include "dashboards/alerts/alerts_dashboard_main_widget.h"
#include "dashboards/alerts/attachment_player.h"
#include "dashboards/registry/dashboard_manager.h"
#include "dashboards/registry/dashboard_types.h"
#include "dashboards/registry/dashboards_local_dir.h"
#include "dashboards/store/alert_attachment_status.h"
#include "dashboards/store/alerts_model.h"
#include "dashboards/sync/shared_data_sync.h"
#include "playback/mini_player.h"
#include "support/device_testbed.h"
#include "support/test_shell_window.h"
#include "support/testbed_connections.h"

namespace corvexa::dashboards {
namespace {

// Generous limit for waits that depend on a real pull and download through the tunnel. A fulfilled
// condition ends the wait early.
constexpr int WAIT_MS = 30000;

// Plays nothing, but play() takes effect only once a URL is set, so is_playing() also shows that
// the file was handed over before playback started.
class RecordingPlayer : public playback::MiniPlayer {
public:
  using MiniPlayer::MiniPlayer;
  void set_url(const QString& url) override { url_ = url; }
  QString url() const override { return url_; }
  void play() override { playing_ = !url_.isEmpty(); }
  void stop_now() override { playing_ = false; }
  bool is_playing() const override { return playing_; }
  bool take_snapshot(const QString&) override { return false; }

private:
  QString url_;
  bool playing_ = false;
};

// Device, connection manager and API client are static and shared by the suite, while folder,
// shell, synchroniser and window are created anew for each test. The per-test objects hold plain
// pointers to the shared ones and must be gone before TearDownTestSuite runs.
class AlertsDashboardTestbedTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    bed_ = new test::DeviceTestbed(1, get_settings_dir());
    // Leaves cman_ and api_ null when the testbed did not start. SetUp then fails with the
    // testbed's error text before it touches either of them.
    if (!bed_->ok()) return;
    cman_ = new conn::SecuredConnectionManager(test::testbed_connection_options(35900));
    api::ComunicatorHooks hooks;
    // The hook looks connections up in *cman_, so the manager has to outlive the API client.
    hooks.get_connection = api::lookup_in(*cman_);
    api_ = new api::ApiAsyncComunicator(hooks);
  }
  static void TearDownTestSuite() {
    // The client goes first because its hook refers to the manager, and the tunnels are closed
    // before the device behind them disappears. Deleting a null pointer does nothing, so only the
    // call on cman_ needs a check.
    delete api_;
    if (cman_) cman_->close_all(false);
    delete cman_;
    delete bed_;
  }

  // A failed ASSERT here skips the test body, but gtest still runs TearDown, which therefore has
  // to cope with members that were never created.
  void SetUp() override {
    ASSERT_TRUE(bed_->ok()) << bed_->error().toStdString();
    LocalConfigDir::set_dashboards_root(folder_.filePath("dashboards"));
    // The tunnel is up before the synchroniser is created, so the pull on registration finds a
    // working connection.
    ASSERT_EQ(cman_->_connect(device()), conn::AttemptResult::CONNECTED);
    SharedDataSyncOptions options;
    options.cman = cman_;
    options.api = api_;
    options.dashboards_folder = LocalConfigDir::dashboards_root();
    sync_ = std::make_unique<SharedDataSync>(options);
    shell_ = std::make_unique<test::TestShellWindow>();
    shell_->set_cman(cman_);
    shell_->mutable_services().shared_sync = sync_.get();
    playback::set_mini_player_maker([](const shell::AppServices&,
                                       const playback::MiniPlayerOptions&,
                                       QWidget* parent) { return new RecordingPlayer(parent); });
  }
  void TearDown() override {
    // The window goes first, since it uses the shell's services and the synchroniser. The
    // synchroniser is closed before it is destroyed, and both precede the shell.
    window_.reset();
    playback::set_mini_player_maker({});
    if (sync_) sync_->close();
    sync_.reset();
    shell_.reset();
    LocalConfigDir::set_dashboards_root({});
  }

  static QJsonObject device() { return bed_->registered_devices().value(0); }

  void open_dashboard() {
    const QString type = ALERTS_DASHBOARD_TYPE;
    const QString instance = DashboardManager::create_new_dashboard_instance(type, "Door");
    {
      // The block ends the manager's life before the window is built, so the device list is
      // written and announced by the time the dashboard reads it.
      DashboardManager manager(type, instance);
      manager.get_configuration()->set(config::DEFAULT_SECTION, "devices", bed_->device(1).serial);
      manager.get_configuration()->notify_changed(config::DEFAULT_SECTION, nullptr);
    }
    AlertsDashboardOptions options;
    options.attachment_delay = std::chrono::milliseconds(50);
    options.open_live = [this](const QJsonObject& item) { live_.append(item); };
    options.open_archive = [this](const QJsonObject& item, const QDateTime& time) {
      archive_.append(item);
      archive_times_.append(time);
    };
    window_ = std::make_unique<AlertsDashboardMainWidget>(
        QJsonObject{{"d_type", type}, {"d_instance", instance}, {"d_name", "Door"}},
        shell_->services(), QString(), options);
    window_->show();
  }

  // Returns the first matching row of the model, or -1 if there is none. Callers must check for -1
  // before using the result as a row.
  int row_where(const std::function<bool(const QSqlRecord&)>& wanted) const {
    AlertsModel* model = window_->main_model();
    for (int row = 0; row < model->rowCount(); ++row)
      if (wanted(model->record(row))) return row;
    return -1;
  }

  static test::DeviceTestbed* bed_;
  static conn::SecuredConnectionManager* cman_;
  static api::ApiAsyncComunicator* api_;
  QTemporaryDir folder_;
  std::unique_ptr<test::TestShellWindow> shell_;
  std::unique_ptr<SharedDataSync> sync_;
  std::unique_ptr<AlertsDashboardMainWidget> window_;
  QList<QJsonObject> live_;
  QList<QJsonObject> archive_;
  QList<QDateTime> archive_times_;
};

test::DeviceTestbed* AlertsDashboardTestbedTest::bed_ = nullptr;
conn::SecuredConnectionManager* AlertsDashboardTestbedTest::cman_ = nullptr;
api::ApiAsyncComunicator* AlertsDashboardTestbedTest::api_ = nullptr;

TEST_F(AlertsDashboardTestbedTest, PulledAlertsOpenTheirVideoAndPlayTheirClip) {
  open_dashboard();
  AlertsModel* model = window_->main_model();
  // At least 24 rather than exactly, so additional alerts do not break the test.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() >= 24; }, WAIT_MS))
      << "rows: " << model->rowCount();
  // The message becomes "OK" only when connection, pull and push all work, so this also waits for
  // the live feed.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_->current_status().message == "OK"; }, WAIT_MS))
      << window_->current_status().message.toStdString();

  // Both tags are needed: "pipeline" supplies the stream of the first item and "source" that of
  // the second.
  const int tagged = row_where([](const QSqlRecord& record) {
    const QJsonObject tags = alert_tags(record);
    return tags.contains("pipeline") && tags.contains("source");
  });
  ASSERT_GE(tagged, 0);
  const QJsonObject tags = alert_tags(model->record(tagged));
  AlertArea* area = window_->all_alerts();
  // The selection fills the details pane, so it has to come before the clicks, which act on the
  // alert shown there.
  area->table()->selectRow(tagged);
  area->details()->pipeline_live_button()->click();
  area->details()->pipeline_archive_button()->click();
  area->details()->stream_archive_button()->click();
  const auto connection = cman_->get_connection(device().value("id").toString());
  // Fatal, because connection_name is optional and is dereferenced just below.
  ASSERT_TRUE(connection && connection->connection_name);
  const QJsonObject pipeline_item{{"id", device().value("id")},
                                  {"type", "pipeline"},
                                  {"stream", tags.value("pipeline")},
                                  {"name", *connection->connection_name},
                                  {"group_name", ""}};
  // A copy that differs in type and stream only. The order of the clicks gives the expected lists:
  // one live item, and the pipeline before the stream in the archive.
  QJsonObject stream_item = pipeline_item;
  stream_item["type"] = "stream";
  stream_item["stream"] = tags.value("source");
  EXPECT_EQ(live_, QList<QJsonObject>{pipeline_item});
  EXPECT_EQ(archive_, (QList<QJsonObject>{pipeline_item, stream_item}));
  // Both archive links open at the alert's own time.
  const qint64 created_ms = qint64(model->record(tagged).value("created_timestamp").toDouble());
  for (const QDateTime& time : archive_times_) EXPECT_EQ(time.toMSecsSinceEpoch(), created_ms);

  // Picks a clip that is still waiting, so a player that shows up proves that selecting the row
  // led to the download.
  const int with_clip = row_where([](const QSqlRecord& record) {
    return record.value("attachments").toString().contains(".mp4") &&
           attachment_state(record) == int(AlertAttachmentStatus::WAITING);
  });
  ASSERT_GE(with_clip, 0);
  area->table()->selectRow(with_clip);
  AttachmentPlayer* player = area->details()->attachment_player();
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->showing_player(); }, WAIT_MS));
  EXPECT_TRUE(player->playing_file().endsWith(".mp4"));
  // The name alone would not prove a download, so the file must also exist on disk.
  EXPECT_TRUE(QFile::exists(player->playing_file()));
  EXPECT_TRUE(player->player()->is_playing());
}

}  // namespace
}  // namespace corvexa::dashboards
