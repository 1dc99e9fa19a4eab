/*
 * Makes alert records in the shape a device sends and runs one store per test in a temporary
 * folder. A test takes options(), changes what it needs and hands the result to make_store().
 * insert() and number() need that store, since they ask it for the database path, but they reach
 * the table over connections of their own. Each connection is closed by name after its handle is
 * gone.
 */
#include "store_fixture.h"

#include <QDateTime>
#include <QSqlQuery>

#include "dashboards/store/alert_row_builder.h"

namespace corvexa::dashboards::test {

QJsonObject alert_record(const AlertFields& fields) {
  return QJsonObject{
      {"_data_ts", fields.ts},
      {"title", fields.title},
      {"message", fields.message},
      {ALERT_CATEGORY_MEMBER, fields.type},
      {"_data", QJsonObject{{"tags", QJsonObject{{"pipeline", "entrance"}, {"source", "stream1"}}},
                            {"attachments", fields.attachments}}}};
}

void StoreFixture::SetUp() { ASSERT_TRUE(dir_.isValid()); }

void StoreFixture::TearDown() {
  // The store is missing when a test skipped or failed before make_store().
  if (store_) store_->close();
  store_.reset();
}

AlertsDataSyncOptions StoreFixture::options() const {
  AlertsDataSyncOptions options;
  options.folder = dir_.filePath("dashboards/alerts");
  options.media_cache_folder = dir_.filePath("dashboards/alerts_media_cache");
  options.notify_pause = std::chrono::milliseconds(0);
  options.close_wait = std::chrono::milliseconds(20);
  return options;
}

void StoreFixture::make_store(AlertsDataSyncOptions options) {
  store_ = std::make_unique<AlertsDataSync>(std::move(options));
}

int StoreFixture::insert(const QString& serial, const QList<AlertFields>& alerts) {
  QList<AlertRow> rows;
  for (const AlertFields& fields : alerts) {
    QString problem;
    auto row = AlertRowBuilder::build(serial, "device " + serial, alert_record(fields),
                                      QDateTime::currentDateTime(), &problem);
    EXPECT_TRUE(row) << problem.toStdString();
    // A refused record fails the test, but the others are still written.
    if (row) rows.append(*row);
  }
  int added = 0;
  {
    QSqlDatabase db = AlertsDatabase::open(store_->database_path(), "fixture_writer");
    added = AlertsDatabase::insert_rows(db, rows, {}).inserted;
  }
  AlertsDatabase::close_connection("fixture_writer");
  return added;
}

int StoreFixture::row_count(const QString& where) {
  return number("SELECT COUNT(*) FROM alerts WHERE " + where);
}

int StoreFixture::number(const QString& statement) {
  int result = -1;
  {
    QSqlDatabase db = AlertsDatabase::open(store_->database_path(), "fixture_reader");
    QSqlQuery query(db);
    // A statement that works but yields no row, such as a DELETE, gives 0; otherwise the first
    // column of the first row counts.
    if (query.exec(statement)) result = query.next() ? query.value(0).toInt() : 0;
  }
  AlertsDatabase::close_connection("fixture_reader");
  return result;
}

}  // namespace corvexa::dashboards::test
