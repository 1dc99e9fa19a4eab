// The store's parts on a temporary folder: the rows made of device records
// (and the records refused), the schema, duplicates, a busy database, a
// corrupt file, and attachment paths and files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <ctime>
#include <future>
#include <thread>

#include "dashboards/store/alert_attachment_status.h"
#include "dashboards/store/alert_row_builder.h"
#include "dashboards/store/attachment_file.h"
#include "store_fixture.h"
#include "support/log_capture.h"
#include "support/small_filesystem.h"

namespace corvexa::dashboards::test {
namespace {

using namespace std::chrono_literals;

// These tests start with a store already made. Those that must prepare the folder or database
// beforehand use StoreFixture directly and call make_store() themselves.
class AlertsStoreTest : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    make_store(options());
  }
  // Reads one row back through a connection of its own. The inner block ends the life of the
  // QSqlDatabase before the connection is closed, as Qt requires that no copy is still in use when
  // a connection is removed. A missing row gives an empty record.
  QSqlRecord stored(double ts, const QString& serial) {
    QSqlRecord record;
    {
      QSqlDatabase db = AlertsDatabase::open(store_->database_path(), "probe");
      record = AlertsDatabase::read_record(db, ts, serial).value_or(QSqlRecord());
    }
    AlertsDatabase::close_connection("probe");
    return record;
  }
};

TEST_F(AlertsStoreTest, SchemaHasTheColumnsInOrderThePrimaryKeyAndTheIndexes) {
  QStringList columns;
  QStringList indexes;
  {
    QSqlDatabase db = AlertsDatabase::open(store_->database_path(), "schema");
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec("PRAGMA table_info(alerts)"));
    while (query.next()) columns << query.value("name").toString();
    // The name filter leaves out the index SQLite creates by itself for a primary key.
    ASSERT_TRUE(
        query.exec("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                   "name LIKE 'alerts_idx_%' ORDER BY name"));
    while (query.next()) indexes << query.value(0).toString();
    ASSERT_TRUE(query.exec("PRAGMA journal_mode"));
    ASSERT_TRUE(query.next());
    // With a write-ahead log, readers can go on while another connection writes.
    EXPECT_EQ(query.value(0).toString(), "wal");
  }
  AlertsDatabase::close_connection("schema");
  // The order counts as well as the names, because rows can be inserted by position, without a
  // column list.
  EXPECT_EQ(columns, AlertsDatabase::columns());
  EXPECT_EQ(columns.size(), 18);
  EXPECT_EQ(indexes, QStringList({"alerts_idx_attachments_status", "alerts_idx_created_at",
                                  "alerts_idx_search1"}));
}

TEST_F(AlertsStoreTest, StoredRowHoldsTheRecordAndALocalCreatedAt) {
  // Berlin is UTC+1 in March: a created_at in UTC would read 14:07:09.
  qputenv("TZ", "Europe/Berlin");
  // The C library reads TZ again only when told to, so the change needs this call.
  tzset();
  const QJsonArray attachments{"/data/rec/a.mp4"};
  ASSERT_EQ(insert("SN-1", {{1709647629123.0, "Door", "Door open", "zone_person", attachments}}),
            1);
  const QSqlRecord record = stored(1709647629123.0, "SN-1");
  ASSERT_FALSE(record.isEmpty());
  // 1709647629123 is 14:07:09.123 UTC. Local time adds the hour, and the milliseconds are dropped
  // to .000.
  EXPECT_EQ(record.value("created_at").toString(), "2024-03-05T15:07:09.000");
  // The text carries no offset, so it is parsed as local time; converting it to UTC must give the
  // original moment back.
  EXPECT_EQ(QDateTime::fromString(record.value("created_at").toString(), Qt::ISODateWithMs)
                .toUTC()
                .toString(Qt::ISODate),
            "2024-03-05T14:07:09Z");
  EXPECT_EQ(record.value("attachments_status").toInt(), int(AlertAttachmentStatus::WAITING));
  EXPECT_EQ(record.value("attachments").toString(), R"(["/data/rec/a.mp4"])");
  // QJsonObject keeps its keys sorted, so the text is the same whatever order they were inserted
  // in.
  EXPECT_EQ(record.value("alert_tags").toString(), R"({"pipeline":"entrance","source":"stream1"})");
  EXPECT_EQ(record.value("device_name").toString(), "device SN-1");
  EXPECT_EQ(record.value("is_read").toInt(), 0);
  EXPECT_TRUE(record.value("attachments_processed").isNull());
  EXPECT_TRUE(record.value("geo_lat").isNull());

  // One millisecond later is a different key, so this is a second row and not a duplicate. Without
  // attachments the status is NONE and the column an empty text.
  ASSERT_EQ(insert("SN-1", {{1709647629124.0}}), 1);
  const QSqlRecord plain = stored(1709647629124.0, "SN-1");
  EXPECT_EQ(plain.value("attachments_status").toInt(), int(AlertAttachmentStatus::NONE));
  EXPECT_EQ(plain.value("attachments").toString(), "");
  // The time zone belongs to the whole process, and removing the variable also takes effect only
  // after tzset().
  qunsetenv("TZ");
  tzset();
}

// The store binds its rows itself; they must read back as they did when Qt's
// driver wrote them: the same storage class and value in every column.
TEST_F(AlertsStoreTest, RowsAreStoredAsQtsDriverStoresThem) {
  QString problem;
  // The half millisecond and the accented letters make the comparison cover a fractional number
  // and text beyond ASCII.
  const auto row = AlertRowBuilder::build(
      "SN-1", "Gate \u00e9", alert_record({1709647629123.5, "T\u00fcr", "", "zone_person"}),
      QDateTime::currentDateTime(), &problem);
  ASSERT_TRUE(row) << problem.toStdString();
  QVariantList values = row->values;
  values[7] = QVariant(QByteArray("\x01\x02"));  // a blob, bound as one by both
  values[10] = QVariant(QString());              // a null text
  QList<AlertRow> ours{*row};
  // ours keeps SN-1 when the serial number in values changes below, because QVariantList detaches
  // on writing.
  ours[0].values = values;
  {
    QSqlDatabase db = AlertsDatabase::open(store_->database_path(), "both");
    ASSERT_EQ(AlertsDatabase::insert_rows(db, ours, {}).inserted, 1);
    QSqlQuery query(db);
    query.prepare(
        "INSERT INTO alerts VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The timestamp is the same in both rows, so the second needs another serial number or it
    // would be refused as a duplicate.
    values[1] = QStringLiteral("SN-2");
    for (const QVariant& value : values) query.addBindValue(value);
    ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    for (const QString& column : AlertsDatabase::columns()) {
      // Comparing values alone could hide a difference: typeof tells an integer 1 from a real 1.0,
      // and quote tells NULL from an empty text and a blob from a text. The column name is put in
      // with arg() because SQL cannot bind names.
      ASSERT_TRUE(query.exec(QStringLiteral("SELECT typeof(%1), quote(%1) FROM alerts "
                                            "ORDER BY serial_number")
                                 .arg(column)));
      QStringList seen;
      while (query.next()) seen << query.value(0).toString() + " " + query.value(1).toString();
      ASSERT_EQ(seen.size(), 2);
      // The one column that differs by design.
      if (column != "serial_number") {
        EXPECT_EQ(seen[0].toStdString(), seen[1].toStdString()) << column.toStdString();
      }
    }
  }
  AlertsDatabase::close_connection("both");
}

TEST_F(AlertsStoreTest, DuplicatesAreSkippedWithoutFailingTheBatch) {
  // Of the five timestamps in the next batch, 1000 and 2000 are already there, so 3 are inserted
  // and SN-1 has 5 rows.
  ASSERT_EQ(insert("SN-1", {{1000}, {2000}}), 2);
  // The same timestamps again, between new ones, and one for another device.
  EXPECT_EQ(insert("SN-1", {{500}, {1000}, {1500}, {2000}, {2500}}), 3);
  // Accepted although SN-1 has the same timestamp: the key is the timestamp together with the
  // serial number.
  EXPECT_EQ(insert("SN-2", {{1000}}), 1);
  EXPECT_EQ(row_count(), 6);
  // The kept counts dashboards total from: duplicates add nothing.
  EXPECT_EQ(number("SELECT n FROM alerts_counts WHERE serial_number = 'SN-1'"), 5);
  // The counts of both devices, 5 and 1, add up to the 6 rows in the table.
  EXPECT_EQ(number("SELECT SUM(n) FROM alerts_counts"), 6);
}

// The word index is brought up to date behind the writes; a row whose rowid
// SQLite hands out again after a delete is indexed at once; a store whose
// index was kept by a trigger on every insert keeps it.
TEST_F(StoreFixture, WordIndexFollowsTheWritesWithoutGapsOrRowsIndexedTwice) {
  make_store(options());
  const QString path = store_->database_path();
  // The first store is made only for its schema. It is closed before another connection changes
  // that schema.
  store_.reset();
  {
    // An older store: no mark, an insert trigger that indexed every row, and
    // two rows it indexed.
    QSqlDatabase db = AlertsDatabase::open(path, "older");
    QSqlQuery query(db);
    // The order matters: the old trigger has to be in place before the two rows are inserted, as
    // it is what puts them in the index.
    for (const char* statement :
         {"DROP TABLE alerts_words_state", "DROP TRIGGER alerts_words_insert",
          "CREATE TRIGGER alerts_words_insert AFTER INSERT ON alerts BEGIN INSERT INTO "
          "alerts_words(rowid, title, message) VALUES (new.rowid, new.title, new.message); END",
          "INSERT INTO alerts (created_timestamp, serial_number, title, message, alert_type) "
          "VALUES (100, 'SN-1', 'Door', '-', 'zone_person'), "
          "(200, 'SN-1', 'Door', '-', 'zone_person')"})
      ASSERT_TRUE(query.exec(statement)) << statement;
  }
  AlertsDatabase::close_connection("older");
  // Opening the older database must take its two rows as indexed already, neither missing them nor
  // adding them again.
  make_store(options());
  const auto found = [&] {
    return number("SELECT count(*) FROM alerts_words WHERE alerts_words MATCH 'door'");
  };
  EXPECT_EQ(found(), 2);
  ASSERT_EQ(insert("SN-1", {{1000}, {2000}, {3000}}), 3);
  // Still 2, so the trigger that indexed every insert is no longer at work after the store was
  // opened.
  EXPECT_EQ(found(), 2) << "left to the indexing behind";
  store_->index_words();
  // The two older rows plus the three new ones.
  EXPECT_EQ(found(), 5);
  // The newest row deleted: the next insert gets its rowid, below the mark.
  ASSERT_EQ(number("DELETE FROM alerts WHERE created_timestamp = 3000"), 0);
  // Deleting a row also takes it out of the index.
  EXPECT_EQ(found(), 4);
  // The rowids ran from 1 to 5. With row 5 deleted, SQLite gives the next insert one more than the
  // largest left, which is 5 again, and indexing that only goes on from the mark would pass it
  // over.
  ASSERT_EQ(insert("SN-1", {{4000}}), 1);
  EXPECT_EQ(found(), 5) << "indexed by its trigger";
}

// Each case changes one member of a record that is accepted as it stands, so a refusal can only
// come from that member.
TEST(AlertRowBuilderTest, RefusesRecordsUnfitToStore) {
  const QJsonObject good = alert_record({1709647629123.0});
  struct Case {
    const char* name;
    QJsonObject record;
  };
  // Replaces the member as a whole: the cases for "_data" drop everything the good record had
  // there.
  const auto with = [&](const char* key, const QJsonValue& value) {
    QJsonObject record = good;
    record.insert(key, value);
    return record;
  };
  const auto without = [&](const char* key) {
    QJsonObject record = good;
    record.remove(key);
    return record;
  };
  const Case cases[] = {
      {"no _data_ts", without("_data_ts")},
      {"_data_ts as text", with("_data_ts", "1709647629123")},
      {"negative _data_ts", with("_data_ts", -5)},
      {"_data_ts far in the future", with("_data_ts", 1e300)},
      {"title a number", with("title", 42)},
      {"message an object", with("message", QJsonObject{{"a", 1}})},
      {"category a list", with(ALERT_CATEGORY_MEMBER, QJsonArray{"x"})},
      {"title too long", with("title", QString(129, 't'))},
      {"message too long", with("message", QString(513, 'm'))},
      {"_data a text", with("_data", "tags")},
      {"tags a list", with("_data", QJsonObject{{"tags", QJsonArray{1}}})},
      {"attachments a text", with("_data", QJsonObject{{"attachments", "/data/rec/a.mp4"}})},
      {"an attachment a number", with("_data", QJsonObject{{"attachments", QJsonArray{7}}})},
  };
  QString problem;
  // Without this check, all cases would pass if the builder refused every record.
  ASSERT_TRUE(AlertRowBuilder::build("SN", "n", good, QDateTime::currentDateTime(), &problem));
  for (const Case& c : cases) {
    // Cleared each time, or a message left by an earlier case would hide a refusal that gives no
    // reason.
    problem.clear();
    EXPECT_FALSE(
        AlertRowBuilder::build("SN", "n", c.record, QDateTime::currentDateTime(), &problem))
        << c.name;
    EXPECT_FALSE(problem.isEmpty()) << c.name;
  }
}

// A writer of another process (here: another connection on another thread)
// holding the database; the store waits and tries again.
class LockHolder {
public:
  // Returns only once the other thread has run BEGIN IMMEDIATE, so the caller's next write is sure
  // to meet the lock. The thread refers to the local promise and so must not touch it after
  // set_value().
  LockHolder(const QString& path, std::chrono::milliseconds hold) {
    std::promise<void> locked;
    auto started = locked.get_future();
    thread_ = std::thread([path, hold, &locked] {
      {
        // Opened inside the thread because Qt allows a connection to be used only in the thread
        // that created it.
        QSqlDatabase db = AlertsDatabase::open(path, "holder");
        QSqlQuery query(db);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would wait until the first write.
        query.exec("BEGIN IMMEDIATE");
        locked.set_value();
        std::this_thread::sleep_for(hold);
        query.exec("COMMIT");
      }
      AlertsDatabase::close_connection("holder");
    });
    started.wait();
  }
  // Waits out the rest of the hold, so the database is free again when the holder's scope ends.
  // Destroying a thread that was not joined would end the program.
  ~LockHolder() { thread_.join(); }

private:
  std::thread thread_;
};

TEST_F(AlertsStoreTest, BusyDatabaseIsRetriedThenGivenUp) {
  QString problem;
  const auto row = AlertRowBuilder::build("SN-1", "n", alert_record({1000}),
                                          QDateTime::currentDateTime(), &problem);
  ASSERT_TRUE(row);
  QSqlDatabase db = AlertsDatabase::open(store_->database_path(), "busy_writer");
  {
    corvexa::test::LogCapture log;
    LockHolder holder(store_->database_path(), 700ms);
    // A wait of 100 ms and a count of 20 allow about 2 seconds, well beyond the 700 ms the lock is
    // held.
    const InsertOutcome outcome = AlertsDatabase::insert_rows(db, {*row}, {100ms, 20});
    EXPECT_FALSE(outcome.failed) << outcome.error.toStdString();
    EXPECT_EQ(outcome.inserted, 1);
    EXPECT_TRUE(log.contains("Trying to insert again because database is locked"));
  }
  {
    LockHolder holder(store_->database_path(), 1500ms);
    QString problem2;
    const auto other = AlertRowBuilder::build("SN-1", "n", alert_record({2000}),
                                              QDateTime::currentDateTime(), &problem2);
    // Here 10 ms and a count of 1 run out long before the 1500 ms are over, so the insert has to
    // report failure instead of waiting.
    const InsertOutcome outcome = AlertsDatabase::insert_rows(db, {*other}, {10ms, 1});
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.inserted, 0);
  }
  // This variable also holds the connection and has to let go of it before it is closed by name.
  db = QSqlDatabase();
  AlertsDatabase::close_connection("busy_writer");
  // Only the row at 1000 is there: the one given up on is not written later, once the lock is
  // gone.
  EXPECT_EQ(row_count(), 1);
}

TEST_F(StoreFixture, CorruptDatabaseIsMovedAsideAndReplaced) {
  const AlertsDataSyncOptions opts = options();
  // The store has not run yet, so its folder must be made here.
  ASSERT_TRUE(QDir().mkpath(opts.folder));
  // 23 bytes repeated 400 times give 9200 bytes that do not begin with SQLite's file header.
  const QByteArray garbage = QByteArray("not a database at all, ").repeated(400);
  {
    QFile file(opts.folder + "/alerts.db");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(garbage);
  }
  corvexa::test::LogCapture log;
  make_store(opts);
  // The spy can be connected only after the store exists, so the test relies on the problem being
  // announced later, from the event loop, and not while the store is being made.
  QSignalSpy problems(store_.get(), &AlertsDataSync::store_problem);
  ASSERT_TRUE(problems.wait(2000));
  const QString text = problems.at(0).at(0).toString();
  EXPECT_NE(text.indexOf("alerts.db"), -1) << text.toStdString();
  EXPECT_NE(text.indexOf("moved aside"), -1) << text.toStdString();

  const QStringList aside = QDir(opts.folder).entryList({"alerts.db.corrupt-*"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  QFile kept(opts.folder + "/" + aside.first());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The damaged file is kept byte for byte, while the insert below goes into a fresh database.
  EXPECT_EQ(kept.readAll(), garbage);
  EXPECT_EQ(insert("SN-1", {{1000}}), 1);
  EXPECT_EQ(row_count(), 1);
}

TEST(AttachmentPathTest, OnlyPathsUnderTheRecordingsAreFetched) {
  struct Case {
    const char* remote;
    std::optional<QString> request;
  };
  // An accepted path loses its leading "/data" and is percent-encoded. Dot segments are refused
  // even where the result would stay inside the folder, as in "alerts/../a.mp4", and
  // "/data/recordings" shows that the prefix must end at a slash.
  const Case cases[] = {
      {"/data/rec/a.mp4", "/rec/a.mp4"},
      {"/data/rec/alerts/alert-3.mp4", "/rec/alerts/alert-3.mp4"},
      {"/data/rec/with space.jpg", "/rec/with%20space.jpg"},
      {"/data/rec/../../etc/passwd", std::nullopt},
      {"/data/rec/alerts/../a.mp4", std::nullopt},
      {"/data/rec/./a.mp4", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"/data/recordings/a.mp4", std::nullopt},
      {"/data/rec/", std::nullopt},
      {"data/rec/a.mp4", std::nullopt},
      {"/other/data/rec/a.mp4", std::nullopt},
      {"/data/rec/a.mp4?x=/etc", std::nullopt},
      {"/data/rec//a.mp4", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(attachment_request_path(c.remote), c.request) << c.remote;
  }
}

TEST(AttachmentFileTest, StreamsIntoAPartFileAndRenamesOnlyWhenComplete) {
  QTemporaryDir dir;
  const QString target = dir.filePath("clip.mp4");
  QByteArray body;
  // The letters repeat every 26 bytes and 3001 is not a multiple of 26, so a lost or swapped piece
  // would change the content.
  for (int i = 0; i < 20000; ++i) body.append(char('a' + i % 26));
  {
    AttachmentFile file(target);
    // Pieces of odd sizes, as the network hands them over.
    for (qsizetype at = 0; at < body.size(); at += 3001)
      ASSERT_TRUE(file.append(
          QByteArrayView(body).sliced(at, std::min<qsizetype>(3001, body.size() - at))));
    EXPECT_TRUE(QFile::exists(target + ".part"));
    EXPECT_FALSE(QFile::exists(target));
    // size() counts what has been written, and the remainder waits in memory until finish(). The
    // expected 2 holds only while CHUNK_BYTES is at most 10000 and more than 6666, a third of the
    // 20000 bytes.
    EXPECT_EQ(file.size(), 2 * AttachmentFile::CHUNK_BYTES);  // whole chunks so far
    ASSERT_TRUE(file.finish()) << file.error().toStdString();
    EXPECT_EQ(file.size(), body.size());
  }
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), body);
  EXPECT_FALSE(QFile::exists(target + ".part"));

  {
    // Goes out of scope without finish(), as when a download breaks off; the destructor must then
    // remove the part file.
    AttachmentFile cut(dir.filePath("cut.mp4"));
    ASSERT_TRUE(cut.append(body));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"clip.mp4"});
}

TEST(AttachmentFileTest, FullDiskLeavesNoFile) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("small");
  // Mounting needs rights that not every machine gives, so the test is skipped where it fails.
  if (!corvexa::test::mount_small_filesystem(folder, "256k"))
    GTEST_SKIP() << "no mount namespace here";
  // The 200000 bytes of the body would fit into an empty 256k filesystem, so most of it has to be
  // taken up first.
  ASSERT_TRUE(corvexa::test::fill_filesystem(folder, 20000));
  const QByteArray body(200000, 'v');
  AttachmentFile file(folder + "/clip.mp4");
  bool ok = true;
  for (qsizetype at = 0; ok && at < body.size(); at += 16384)
    ok = file.append(QByteArrayView(body).sliced(at, std::min<qsizetype>(16384, body.size() - at)));
  // The full disk may show in an append or only when the last bytes are written, and either
  // counts. finish() is not called after a failed append.
  ok = ok && file.finish();
  EXPECT_FALSE(ok);
  file.discard();
  // The reason must still be readable after discard().
  EXPECT_FALSE(file.error().isEmpty());
  // Neither the part file nor the target is left beside the filler.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"filler"});
}

}  // namespace
}  // namespace corvexa::dashboards::test
