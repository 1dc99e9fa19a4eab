// The synchroniser as the console runs it: simulated devices reached through
// the connection manager's ssh tunnels, the device's own broker for live
// alerts, the alerts store for both. Followed devices are pulled on
// registration and when they connect, their listeners follow the tunnels,
// and a busy pool gives jobs up by the retry rule.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <memory>

#include "api/api_async_comunicator.h"
#include "api/connection_lookup.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "dashboards/store/alert_row_builder.h"
#include "dashboards/store/alerts_data_sync.h"
#include "dashboards/sync/shared_data_sync.h"
#include "support/device_testbed.h"
#include "support/log_capture.h"
#include "support/testbed_connections.h"

namespace corvexa::dashboards {
namespace {

using namespace std::chrono_literals;

// An upper limit only: qWaitFor returns as soon as its condition holds, and it runs the event loop
// meanwhile, so queued signals still arrive.
constexpr int WAIT_MS = 30000;
const QString ALERTS_PATH = "/api/shared_data/list/alerts";

// The devices, the manager and the API client are shared by the whole suite, while each test has
// its own folder and synchroniser. What a test does to a device therefore lasts: SetUp and
// TearDown bring connections and faults back to a known state, and request counts are compared
// with an earlier reading.
class SharedDataSyncTestbedTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    bed_ = new test::DeviceTestbed(2, get_settings_dir());
    // Leaves the manager and the client null. SetUp then fails each test with the testbed's error
    // before anything uses them.
    if (!bed_->ok()) return;
    cman_ = new conn::SecuredConnectionManager(test::testbed_connection_options(35100));
    api::ComunicatorHooks hooks;
    hooks.get_connection = api::lookup_in(*cman_);
    api_ = new api::ApiAsyncComunicator(hooks);
  }
  // The client goes before the manager it looks connections up in, and the tunnels are closed
  // before the devices they lead to.
  static void TearDownTestSuite() {
    delete api_;
    if (cman_) cman_->close_all(false);
    delete cman_;
    delete bed_;
    api_ = nullptr;
    cman_ = nullptr;
    bed_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(bed_->ok()) << bed_->error().toStdString();
    ASSERT_TRUE(folder_.isValid());
    // Every test starts with device 1 connected and device 2 not, whatever the test before it left
    // behind.
    connect_device(1);
    disconnect_device(2);
  }
  void TearDown() override {
    if (sync_) sync_->close();
    sync_.reset();
    // Undoes the slow guest API of the busy pool test, which would otherwise slow down the tests
    // that follow.
    bed_->fault(1, {"api", "guest", "ok"});
  }

  void make_sync(int pool_threads = 0, std::chrono::milliseconds retry_wait = 200ms,
                 int max_tries = 3000) {
    SharedDataSyncOptions options;
    options.cman = cman_;
    options.api = api_;
    options.dashboards_folder = folder_.path();
    options.pool_threads = pool_threads;
    options.retry_wait = retry_wait;
    options.max_tries = max_tries;
    sync_ = std::make_unique<SharedDataSync>(options);
  }

  // Devices are numbered from 1 but the list starts at 0, so record(1) is element 0.
  static QJsonObject record(int index) { return bed_->registered_devices().value(index - 1); }
  static QString serial(int index) { return bed_->device(index).serial; }
  static std::optional<conn::SecuredConnection> connection(int index) {
    return cman_->get_connection(record(index).value("id").toString());
  }
  static void connect_device(int index) {
    // The manager outlives the tests, so device 1 is often connected already. The early return
    // also means that a connection the manager still believes in is not renewed; disconnect first
    // to get a new tunnel.
    const auto now = connection(index);
    if (now && now->connection_status == conn::ConnectionStatus::CONNECTED) return;
    ASSERT_EQ(cman_->_connect(record(index)), conn::AttemptResult::CONNECTED);
  }
  static void disconnect_device(int index) { cman_->_diconnect(record(index), true); }

  // Gives no value when that dashboard doesn't follow the device.
  std::optional<SyncDeviceState> state(const QString& instance, const QString& serial) const {
    for (const SyncDeviceState& state :
         sync_->get_sync_devices_status(SharedDataType::ALERTS, instance))
      if (state.device_serial == serial) return state;
    return std::nullopt;
  }
  bool wait_for_states(const QString& instance, const QString& serial, SyncStatus pull,
                       SyncStatus push) const {
    // Both directions are read from one snapshot, so the wait ends only when they have the wanted
    // states at the same time.
    return QTest::qWaitFor(
        [&] {
          const auto now = state(instance, serial);
          return now && now->sync_pull_status == pull && now->sync_push_status == push;
        },
        WAIT_MS);
  }

  // Counts one serial's rows, or only those with the given title. Any failure gives -1, which a
  // polling caller takes as "not there yet" and tries again.
  int stored(const QString& serial, const QString& title = {}) const {
    // A fresh name for each call, because adding a connection under a name in use would replace
    // that connection.
    const QString name = "count_" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    int count = -1;
    {
      // The query and the handle must be destroyed before removeDatabase(), hence the inner scope.
      QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", name);
      database.setDatabaseName(sync_->alerts()->database_path());
      if (database.open()) {
        QSqlQuery query(database);
        query.prepare(title.isEmpty()
                          ? "SELECT count(*) FROM alerts WHERE serial_number = ?"
                          : "SELECT count(*) FROM alerts WHERE serial_number = ? AND title = ?");
        query.addBindValue(serial);
        if (!title.isEmpty()) query.addBindValue(title);
        if (query.exec() && query.next()) count = query.value(0).toInt();
      }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
  }

  static int alert_pulls(int index) {
    int pulls = 0;
    for (const QJsonObject& request : bed_->requests(index))
      if (request.value("path").toString() == ALERTS_PATH) ++pulls;
    return pulls;
  }

  // Publishes a live alert on the device's own broker, through its tunnel.
  static QString publish_alert(int index, const QString& topic) {
    // The random title lets stored() find exactly this alert among the pulled ones and those of
    // other tests.
    const QString title = "Live " + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QJsonObject alert{{"_data_ts", static_cast<double>(QDateTime::currentMSecsSinceEpoch())},
                            {"title", title},
                            {"message", "published by the test"},
                            {ALERT_CATEGORY_MEMBER, "object_in_zone"}};
    // Without a forwarded port, -1 makes mosquitto_pub fail. The result is then an empty title,
    // just as when the program can't be started.
    const int port = connection(index)->local_mqtt_port.value_or(-1);
    const int code = QProcess::execute(
        "mosquitto_pub", {"-h", "localhost", "-p", QString::number(port), "-t", topic, "-m",
                          QString::fromUtf8(QJsonDocument(alert).toJson(QJsonDocument::Compact))});
    return code == 0 ? title : QString();
  }

  static test::DeviceTestbed* bed_;
  static conn::SecuredConnectionManager* cman_;
  static api::ApiAsyncComunicator* api_;
  QTemporaryDir folder_;
  std::unique_ptr<SharedDataSync> sync_;
};

test::DeviceTestbed* SharedDataSyncTestbedTest::bed_ = nullptr;
conn::SecuredConnectionManager* SharedDataSyncTestbedTest::cman_ = nullptr;
api::ApiAsyncComunicator* SharedDataSyncTestbedTest::api_ = nullptr;

TEST_F(SharedDataSyncTestbedTest, FollowedDeviceIsPulledAndItsLiveAlertsAreStored) {
  make_sync();
  QSignalSpy changed(sync_.get(), &SharedDataSync::sync_states_changed);
  sync_->add_sync_devices(SharedDataType::ALERTS, "default", {serial(2), serial(1)});

  ASSERT_TRUE(wait_for_states("default", serial(1), SyncStatus::OK, SyncStatus::OK));
  // Device 2 has no tunnel, so its pull fails at once, while its push state stays UNKNOWN because
  // no listener was started for it.
  ASSERT_TRUE(
      wait_for_states("default", serial(2), SyncStatus::CONNECTION_PROBLEM, SyncStatus::UNKNOWN));
  EXPECT_FALSE(changed.isEmpty());
  const auto states = sync_->get_sync_devices_status(SharedDataType::ALERTS, "default");
  ASSERT_EQ(states.size(), 2);
  // Added as 2, 1 but listed in ascending order of serial.
  EXPECT_LT(states[0].device_serial, states[1].device_serial);
  // The simulator keeps 24 alerts for the pull.
  EXPECT_GE(stored(serial(1)), 24);
  EXPECT_EQ(stored(serial(2)), 0);

  // Published only after the push state is OK: the message isn't retained, so the broker would not
  // pass it to a listener that subscribes later.
  const QString title = publish_alert(1, "pipelines/entrance/alert/object_in_zone");
  ASSERT_FALSE(title.isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return stored(serial(1), title) == 1; }, WAIT_MS));

  EXPECT_TRUE(sync_->get_sync_devices_status(SharedDataType::RECO, "default").isEmpty());
  EXPECT_EQ(sync_->get_model(SharedDataType::RECO, "view"), nullptr);
}

TEST_F(SharedDataSyncTestbedTest, TwoDashboardsShareTheListenerUntilBothClose) {
  make_sync();
  sync_->add_sync_devices(SharedDataType::ALERTS, "default", {serial(1)});
  sync_->add_sync_devices(SharedDataType::ALERTS, "second", {serial(1)});
  ASSERT_TRUE(wait_for_states("second", serial(1), SyncStatus::OK, SyncStatus::OK));

  // The second dashboard still follows the device, so the listener has to survive this call; the
  // next alert proves that it did.
  sync_->remove_sync_devices(SharedDataType::ALERTS, "default");
  EXPECT_TRUE(sync_->get_sync_devices_status(SharedDataType::ALERTS, "default").isEmpty());
  const QString kept = publish_alert(1, "streams/cam1/alert/tampering");
  EXPECT_TRUE(QTest::qWaitFor([&] { return stored(serial(1), kept) == 1; }, WAIT_MS));
  EXPECT_EQ(state("second", serial(1))->sync_push_status, SyncStatus::OK);

  sync_->remove_sync_devices(SharedDataType::ALERTS, "second");
  EXPECT_TRUE(sync_->get_sync_devices_status(SharedDataType::ALERTS, "second").isEmpty());
  const QString dropped = publish_alert(1, "streams/cam1/alert/tampering");
  // Shows that the alert really went out. Without this, finding no row would prove nothing.
  ASSERT_FALSE(dropped.isEmpty());
  // An absence can't be polled for, so the test allows a fixed time in which a remaining listener
  // would have stored the alert.
  QTest::qWait(2000);
  EXPECT_EQ(stored(serial(1), dropped), 0);
}

TEST_F(SharedDataSyncTestbedTest, DeviceThatConnectsWhileFollowedIsPulledAloneAndListened) {
  make_sync();
  sync_->add_sync_devices(SharedDataType::ALERTS, "default", {serial(1), serial(2)});
  ASSERT_TRUE(wait_for_states("default", serial(1), SyncStatus::OK, SyncStatus::OK));
  ASSERT_TRUE(
      wait_for_states("default", serial(2), SyncStatus::CONNECTION_PROBLEM, SyncStatus::UNKNOWN));
  // Read after both devices have settled, so that the pulls of the registration are not counted as
  // caused by the new connection.
  const int first_pulls = alert_pulls(1);
  const int second_pulls = alert_pulls(2);

  test::LogCapture log;
  connect_device(2);
  ASSERT_TRUE(wait_for_states("default", serial(2), SyncStatus::OK, SyncStatus::OK));
  EXPECT_TRUE(log.contains("Will request to sync device with sn " + serial(2)));
  EXPECT_GE(stored(serial(2)), 24);
  EXPECT_GE(alert_pulls(2), second_pulls + 1);
  // Connecting device 2 must pull device 2 alone; one more request to device 1 would mean that all
  // followed devices were pulled again.
  EXPECT_EQ(alert_pulls(1), first_pulls);
}

TEST_F(SharedDataSyncTestbedTest, DeviceThatDisconnectsShowsAConnectionProblemAndComesBack) {
  make_sync();
  sync_->add_sync_devices(SharedDataType::ALERTS, "default", {serial(1)});
  ASSERT_TRUE(wait_for_states("default", serial(1), SyncStatus::OK, SyncStatus::OK));

  // The tunnel dies under the manager: the listener is the first to notice.
  QSignalSpy changed(sync_.get(), &SharedDataSync::sync_states_changed);
  ASSERT_TRUE(bed_->fault(1, {"tunnel-kill"}));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return state("default", serial(1))->sync_push_status == SyncStatus::CONNECTION_PROBLEM;
      },
      WAIT_MS));
  EXPECT_FALSE(changed.isEmpty());

  // Back through a new tunnel: the listener follows it and the device is
  // pulled again.
  const int pulls = alert_pulls(1);
  // The manager may still report the killed tunnel as connected, and connect_device() would then
  // do nothing.
  disconnect_device(1);
  connect_device(1);
  ASSERT_TRUE(wait_for_states("default", serial(1), SyncStatus::OK, SyncStatus::OK));
  // The pull state can still be OK from before the loss, so the wait above doesn't prove a new
  // pull; the request count does.
  EXPECT_TRUE(QTest::qWaitFor([&] { return alert_pulls(1) > pulls; }, WAIT_MS));
  const QString title = publish_alert(1, "statistics/cpu/alert/high");
  EXPECT_TRUE(QTest::qWaitFor([&] { return stored(serial(1), title) == 1; }, WAIT_MS));

  // Disconnected by the console: the same state, once the listener is gone.
  disconnect_device(1);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return state("default", serial(1))->sync_push_status == SyncStatus::CONNECTION_PROBLEM;
      },
      WAIT_MS));
}

TEST_F(SharedDataSyncTestbedTest, JobsFindingTheOnlyThreadBusyAreGivenUp) {
  // A slow guest API holds the pool's one thread in the registration's pull.
  ASSERT_TRUE(bed_->fault(1, {"api", "guest", "slow", "4000"}));
  // One thread and three tries 20 ms apart: a waiting job runs out of tries long before the slow
  // pull frees the thread.
  make_sync(1, 20ms, 3);
  test::LogCapture log;
  sync_->add_sync_devices(SharedDataType::ALERTS, "default", {serial(1)});
  // The registration's pull already has the thread, so this second request is the one that finds
  // it busy.
  sync_->request_sync();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return log.contains("Request will be cancelled - timeout on waiting for free thread");
      },
      3000));
  // Giving up the waiting job must not harm the running one: the slow pull still ends in OK.
  ASSERT_TRUE(wait_for_states("default", serial(1), SyncStatus::OK, SyncStatus::OK));
}

}  // namespace
}  // namespace corvexa::dashboards
