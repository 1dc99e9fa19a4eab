// The store against a simulated device reached through the connection
// manager's ssh tunnel: pulls (nothing new, batches of notifications, bad
// records, no connection), live alerts, attachment downloads (names, refused
// paths, a failing second file, a full disk) and all of them at once.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QThreadPool>

#include "api/api_async_comunicator.h"
#include "api/connection_lookup.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "dashboards/registry/dashboards_local_dir.h"
#include "dashboards/store/alert_attachment_status.h"
#include "store_fixture.h"
#include "support/device_testbed.h"
#include "support/log_capture.h"
#include "support/small_filesystem.h"
#include "support/testbed_connections.h"

namespace corvexa::dashboards::test {
namespace {

using namespace std::chrono_literals;
// Compared for equality with a logged request's path; the log keeps the query apart from it, so no
// parameters belong here.
const QString ALERTS_PATH = "/api/shared_data/list/alerts";

// A testbed with one device, a connection manager and an API client are built for each test, so
// the device's request log and its alerts file start fresh. The store is left to the test, which
// calls make_connected_store() when its folders are ready.
class AlertsSyncTestbedTest : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // The console's settings folder, so the tunnels trust the devices' host keys.
    bed_ = std::make_unique<corvexa::test::DeviceTestbed>(1, corvexa::get_settings_dir());
    ASSERT_TRUE(bed_->ok()) << bed_->error().toStdString();
    record_ = bed_->registered_devices().value(0);
    serial_ = bed_->device(1).serial;
    // The device's file system is the "root" folder beside its logs: logs in /tmp/bed/logs give
    // /tmp/bed/root. A device path such as /data/rec/a.mp4 is found by putting root_ in front of
    // it.
    root_ = QDir(bed_->device(1).logs_dir + "/../root").absolutePath();
    // append_on_device() opens this file for appending, which would create it if it were absent; a
    // changed layout has to stop the test here, not end in pulls that find nothing.
    ASSERT_TRUE(QFileInfo(root_ + "/var/lib/ai/shared_data/alerts.jsonl").isFile());
    cman_ = std::make_unique<conn::SecuredConnectionManager>(
        corvexa::test::testbed_connection_options(25300));
    ASSERT_EQ(cman_->_connect(record_), conn::AttemptResult::CONNECTED);
    api::ComunicatorHooks hooks;
    hooks.get_connection = api::lookup_in(*cman_);
    api_ = std::make_unique<api::ApiAsyncComunicator>(hooks);
  }
  // Goes from user to used: the store holds plain pointers to the API client and the manager, the
  // client looks its connections up in the manager, and the tunnels end at the simulated device.
  // Another order leaves one of them using a destroyed object.
  void TearDown() override {
    StoreFixture::TearDown();
    api_.reset();
    // GoogleTest runs TearDown even when an ASSERT in SetUp has failed, so the manager may not
    // exist yet.
    if (cman_) cman_->close_all(false);
    cman_.reset();
    bed_.reset();
  }
  // Kept out of SetUp because a test may have to prepare the folders first, as the full disk test
  // does with its mount. The fixture keeps ownership of the manager and the client.
  void make_connected_store() {
    AlertsDataSyncOptions opts = options();
    opts.cman = cman_.get();
    opts.api = api_.get();
    make_store(opts);
  }
  // Runs on the calling thread. The tests read sync_pull_status as soon as this returns, so the
  // pull must be finished by then.
  SyncDevicePtr pull() {
    auto device = std::make_shared<SyncDevice>(serial_);
    store_->synchronize_remote_alerts({device});
    return device;
  }
  // Compact JSON holds no line breaks, so each record takes one line of the file, which is what
  // device_record_count() counts.
  void append_on_device(const QList<QJsonObject>& records) {
    QFile file(root_ + "/var/lib/ai/shared_data/alerts.jsonl");
    ASSERT_TRUE(file.open(QIODevice::Append));
    for (const QJsonObject& record : records)
      file.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
  }
  QList<QJsonObject> requests_for(const QString& path) const {
    QList<QJsonObject> found;
    for (const QJsonObject& request : bed_->requests(1))
      if (request["path"].toString() == path) found << request;
    return found;
  }
  // Reads the row over a connection of its own. When there is no such row the result is an empty
  // record, whose values read as null or 0, so a missing row shows up as a failed comparison and
  // not as a crash.
  QSqlRecord stored(double ts) {
    QSqlRecord record;
    {
      // The inner scope destroys this handle before the connection is closed by name; Qt warns
      // about a connection removed while handles to it remain.
      QSqlDatabase db = AlertsDatabase::open(store_->database_path(), "probe");
      record = AlertsDatabase::read_record(db, ts, serial_).value_or(QSqlRecord());
    }
    AlertsDatabase::close_connection("probe");
    return record;
  }
  double newest_stored() {
    QSqlDatabase db = AlertsDatabase::open(store_->database_path(), "probe");
    const double newest = AlertsDatabase::newest_timestamp(db, serial_);
    db = QSqlDatabase();
    AlertsDatabase::close_connection("probe");
    return newest;
  }
  // Stores a live alert carrying these attachments; its timestamp.
  double live_alert_with(const QJsonArray& attachments, double ts) {
    store_->synchronize_received_alert(
        serial_, alert_record({ts, "Door", "open", "zone_person", attachments}));
    return ts;
  }
  // Records the device keeps, as a pull from 0 would get them.
  int device_record_count() const {
    QFile file(root_ + "/var/lib/ai/shared_data/alerts.jsonl");
    if (!file.open(QIODevice::ReadOnly)) return -1;
    int count = 0;
    // Splitting after a final line break leaves an empty last piece: three records give four
    // pieces, of which three count. An unreadable file gives -1, not 0.
    for (const QByteArray& line : file.readAll().split('\n'))
      count += line.trimmed().isEmpty() ? 0 : 1;
    return count;
  }
  // Bare names without their folders, in no set order, so compare the result with at most one
  // expected name.
  QStringList files_in(const QString& folder) const {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QFileInfo(it.next()).fileName();
    return files;
  }

  std::unique_ptr<corvexa::test::DeviceTestbed> bed_;
  QJsonObject record_;
  QString serial_;
  QString root_;
  std::unique_ptr<conn::SecuredConnectionManager> cman_;
  std::unique_ptr<api::ApiAsyncComunicator> api_;
};

// The second argument of rows_added is the number of rows, so the list shows how a pull was cut
// into batches, one entry for each signal.
QList<int> counts_of(const QSignalSpy& spy) {
  QList<int> counts;
  for (const QList<QVariant>& call : spy) counts << call.at(1).toInt();
  return counts;
}

TEST_F(AlertsSyncTestbedTest, PullsNewRecordsInBatchesAndSkipsWhatIsStoredOrBroken) {
  make_connected_store();
  // The device raises alerts of its own every few seconds; one a day ahead
  // makes every later pull ask for records after it, so only what the test
  // adds is new.
  const double ahead = double(QDateTime::currentMSecsSinceEpoch()) + 86400e3;
  // Appended before the first pull so that it becomes the newest stored record, the one the second
  // pull's query has to start from.
  append_on_device({alert_record({ahead})});
  QSignalSpy added(store_.get(), &AlertsDataSync::rows_added);
  const int on_device_before = device_record_count();
  EXPECT_EQ(pull()->sync_pull_status.load(), SyncStatus::OK);
  const int stored = row_count();
  // The device may add alerts of its own while the pull runs, so the exact number is unknown. It
  // lies between the count of the file before the pull and the count after it.
  EXPECT_GE(stored, on_device_before);
  EXPECT_LE(stored, device_record_count());
  int announced = 0;
  for (int count : counts_of(added)) announced += count;
  EXPECT_EQ(announced, stored);
  // With an empty table there is no newest record, and the pull asks from 0.
  EXPECT_EQ(requests_for(ALERTS_PATH).last()["query"].toObject()["timestamp"].toString(), "0");

  // Nothing new: the device sends what it has after the newest stored one,
  // and a record sent again would be a duplicate; either way nothing is added.
  added.clear();
  EXPECT_EQ(pull()->sync_pull_status.load(), SyncStatus::OK);
  // A pull that adds nothing still announces itself once, with 0: the list has one element and is
  // not empty.
  EXPECT_EQ(counts_of(added), QList<int>{0});
  EXPECT_EQ(row_count(), stored);
  const QJsonObject query = requests_for(ALERTS_PATH).last()["query"].toObject();
  // Fixed notation with one decimal, as in 1709734029123.0. The default format keeps six digits
  // and would turn this into 1.70973e+12.
  EXPECT_EQ(query["timestamp"].toString(), QString::number(ahead, 'f', 1));
  EXPECT_EQ(query["read"].toString(), "1");

  // 70 new records with broken ones among them: skipped, logged, the pull
  // goes on. (A record without _data_ts the device itself never sends back.)
  QList<QJsonObject> records;
  // Makes 73 records, 70 good and 3 broken: _data that is not an object, a title that is a number,
  // and a title of 5000 characters. Their times, ahead + 3, + 5 and + 7, are past the newest
  // stored record, so the device does send them.
  for (int i = 0; i < 70; ++i) {
    records << alert_record({ahead + 1000 * (i + 1)});
    if (i == 10) records << QJsonObject{{"_data_ts", ahead + 3}, {"_data", "tags"}};
    if (i == 20) records << QJsonObject{{"_data_ts", ahead + 5}, {"title", 42}};
    if (i == 30) records << alert_record({ahead + 7, QString(5000, 'x')});
  }
  append_on_device(records);
  added.clear();
  corvexa::test::LogCapture log;
  EXPECT_EQ(pull()->sync_pull_status.load(), SyncStatus::OK);
  // 32 + 32 + 6 = 70: the batches are full although three records were dropped, so a skipped
  // record takes no place in a batch.
  EXPECT_EQ(counts_of(added), QList<int>({32, 32, 6}));
  EXPECT_EQ(row_count(), stored + 70);
  EXPECT_EQ(log.messages("app.dashboards", QtWarningMsg).filter("skipped").size(), 3);
}

TEST_F(AlertsSyncTestbedTest, DeviceWithoutConnectionIsNotAsked) {
  make_connected_store();
  // Leaves the device registered but without its tunnel. The three devices below thus fail for
  // different reasons: an unknown serial, an empty one and a closed connection.
  cman_->_diconnect(record_, false);
  const qsizetype asked = requests_for(ALERTS_PATH).size();
  auto unknown = std::make_shared<SyncDevice>("NO-SUCH-DEVICE");
  auto unnamed = std::make_shared<SyncDevice>("");
  auto device = std::make_shared<SyncDevice>(serial_);
  store_->synchronize_remote_alerts({unknown, unnamed, device});
  EXPECT_EQ(unknown->sync_pull_status.load(), SyncStatus::CONNECTION_PROBLEM);
  EXPECT_EQ(unnamed->sync_pull_status.load(), SyncStatus::CONNECTION_PROBLEM);
  EXPECT_EQ(device->sync_pull_status.load(), SyncStatus::CONNECTION_PROBLEM);
  EXPECT_EQ(requests_for(ALERTS_PATH).size(), asked);
  EXPECT_EQ(row_count(), 0);
}

TEST_F(AlertsSyncTestbedTest, AttachmentIsFetchedBelowRecAndCachedUnderItsHash) {
  make_connected_store();
  ASSERT_TRUE(QDir().mkpath(root_ + "/data/rec"));
  ASSERT_TRUE(QFile::copy(root_ + "/data/rec/alerts/alert-0.mp4", root_ + "/data/rec/a.mp4"));
  const double ts = live_alert_with({"/data/rec/a.mp4"}, 1709647629123.0);
  ASSERT_EQ(row_count(), 1);
  // Created after the alert is stored, so it counts just the changes the download makes.
  QSignalSpy changed(store_.get(), &AlertsDataSync::record_changed);
  store_->synchronize_remote_alert_attachments(ts, serial_);

  // The leading /data is dropped on the way: /data/rec/a.mp4 is requested as /rec/a.mp4.
  EXPECT_EQ(requests_for("/rec/a.mp4").size(), 1);
  const QSqlRecord record = stored(ts);
  EXPECT_EQ(record.value("attachments_status").toInt(), int(AlertAttachmentStatus::LOADED));
  const QString local =
      QJsonDocument::fromJson(record.value("attachments_processed").toString().toUtf8())
          .array()
          .at(0)
          .toString();
  // The hash is taken over the path as the alert gives it, not over the content, so the cache name
  // can be worked out before anything is downloaded.
  const QByteArray sha1 =
      QCryptographicHash::hash("/data/rec/a.mp4", QCryptographicHash::Sha1).toHex();
  EXPECT_EQ(QFileInfo(local).fileName(), QString::fromLatin1(sha1) + ".mp4");
  EXPECT_EQ(local, LocalConfigDir::media_cache_file(store_->media_cache_folder(), serial_,
                                                    "/data/rec/a.mp4", false));
  const qint64 size = QFileInfo(root_ + "/data/rec/a.mp4").size();
  // Keeps the size checks from passing on an empty or tiny source file.
  EXPECT_GT(size, 8192);
  EXPECT_EQ(QFileInfo(local).size(), size);
  EXPECT_EQ(record.value("attachments_processed_size").toLongLong(), size);
  ASSERT_EQ(changed.size(), 2);  // DOWNLOADING, then LOADED
}

TEST_F(AlertsSyncTestbedTest, FailedOrRefusedAttachmentLeavesErrorAndNoFiles) {
  make_connected_store();
  struct Case {
    const char* name;
    QJsonArray attachments;
  };
  // The first two cases start with a good attachment, to show that one failure leaves nothing of
  // the whole alert in the cache. The climbing path begins with /data/rec but resolves to
  // /etc/passwd: the two ".." steps undo "rec" and "data".
  const Case cases[] = {
      {"second one missing", {"/data/rec/alerts/alert-0.mp4", "/data/rec/alerts/missing.mp4"}},
      {"climbs out of the recordings",
       {"/data/rec/alerts/alert-3.mp4", "/data/rec/../../etc/passwd"}},
      {"outside the recordings", {"/etc/passwd"}},
  };
  double ts = 1709647629000.0;
  for (const Case& c : cases) {
    // The increment gives every case a row of its own, from 1709647629001 on, so no case reads the
    // status left by the one before.
    live_alert_with(c.attachments, ++ts);
    store_->synchronize_remote_alert_attachments(ts, serial_);
    EXPECT_EQ(stored(ts).value("attachments_status").toInt(), int(AlertAttachmentStatus::ERROR))
        << c.name;
    EXPECT_EQ(files_in(store_->media_cache_folder()), QStringList()) << c.name;
  }
  // Looks through the whole request log: a path outside the recordings must be refused before a
  // request goes out, not by the device's answer.
  for (const QJsonObject& request : bed_->requests(1))
    EXPECT_EQ(request["path"].toString().indexOf("passwd"), -1);
}

TEST_F(AlertsSyncTestbedTest, FullDiskDuringDownloadLeavesNoPartialFile) {
  // Taken from options() because there is no store yet. The small file system has to be mounted
  // and filled before the store starts to use the folder.
  const QString cache = options().media_cache_folder;
  if (!corvexa::test::mount_small_filesystem(cache, "512k"))
    GTEST_SKIP() << "no mount namespace here";
  ASSERT_TRUE(corvexa::test::fill_filesystem(cache, 16 * 1024));
  make_connected_store();
  const qint64 size = QFileInfo(root_ + "/data/rec/alerts/alert-0.mp4").size();
  // The clip must be larger than the room left beside the filler; a short one would fit, and the
  // download would succeed.
  ASSERT_GT(size, 64 * 1024);
  const double ts = live_alert_with({"/data/rec/alerts/alert-0.mp4"}, 1709647629123.0);
  store_->synchronize_remote_alert_attachments(ts, serial_);
  const QSqlRecord record = stored(ts);
  EXPECT_EQ(record.value("attachments_status").toInt(), int(AlertAttachmentStatus::ERROR));
  // No list of local files is written for a failed download, so nothing points to a file that was
  // removed.
  EXPECT_TRUE(record.value("attachments_processed").isNull());
  EXPECT_EQ(files_in(cache), QStringList{"filler"});
}

TEST_F(AlertsSyncTestbedTest, PullLiveBurstAndDownloadsAtOnceLoseNothing) {
  make_connected_store();
  corvexa::test::LogCapture log;
  // The device's records plus many more, so the pull overlaps the rest.
  QList<QJsonObject> records;
  // Times run from 1.7e12 to 1.7e12 + 599000, above those of the live alerts and of the alerts
  // with files. A pull asks for what is newer than the newest stored record, so whichever of those
  // are stored first, these 600 are still asked for.
  for (int i = 0; i < 600; ++i) records << alert_record({1.7e12 + i * 1000.0});
  append_on_device(records);
  // Stored first so that their downloads can run beside the pull.
  QList<double> with_files;
  // Eight alerts, for clips 0, 3 and so on up to 21, with times from 1.0e12. Each group has its
  // own range of times, which lets the counts at the end tell them apart.
  for (int i = 0; i < 24; i += 3)
    with_files << live_alert_with({QString("/data/rec/alerts/alert-%1.mp4").arg(i)}, 1.0e12 + i);

  QThreadPool pool;
  pool.setMaxThreadCount(12);
  constexpr int LIVE = 2000;
  // Queued first, with the downloads next: these nine jobs leave three of the twelve threads to
  // the live alerts, so all three kinds of work overlap.
  pool.start([this] { pull(); });
  for (double ts : with_files)
    pool.start([this, ts] { store_->synchronize_remote_alert_attachments(ts, serial_); });
  for (int i = 0; i < LIVE; ++i) {
    pool.start(
        [this, i] { store_->synchronize_received_alert(serial_, alert_record({1.1e12 + i})); });
  }
  // Should this time out, the pool's destructor still waits for the remaining jobs when the test
  // returns, so none of them outlives the store.
  ASSERT_TRUE(pool.waitForDone(120000));

  // The device's own alerts arrive too; each range of the test's is whole.
  EXPECT_EQ(row_count("created_timestamp >= 1.7e12 AND created_timestamp < 1.7e12 + 600000"), 600);
  EXPECT_EQ(row_count("created_timestamp >= 1.1e12 AND created_timestamp < 1.2e12"), LIVE);
  EXPECT_EQ(row_count("created_timestamp >= 1.0e12 AND created_timestamp < 1.1e12"),
            with_files.size());
  for (double ts : with_files) {
    EXPECT_EQ(stored(ts).value("attachments_status").toInt(), int(AlertAttachmentStatus::LOADED))
        << ts;
  }
  // SQLite answers "database is locked" to a connection that can't get its turn. The counts above
  // could still be right after a retry, so the warnings are searched as well.
  for (const QString& line : log.messages(nullptr, QtWarningMsg))
    EXPECT_EQ(line.indexOf("locked", 0, Qt::CaseInsensitive), -1) << line.toStdString();
}

}  // namespace
}  // namespace corvexa::dashboards::test
