#pragma once
// The alerts table on SQLite: the schema with its indexes, the counts per
// device and category and the word index (kept behind the writes), named
// connections, the process-wide write lock and the writes that run under it
// (batched inserts retried while the database is busy, updates of one
// record, the word index brought up to date).
//
// Threads: any thread, each with connections of its own (SQLite connections
// are never shared between threads). write_lock() serialises every write of
// the process, so the store's own writers never meet as "database is locked".

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace corvexa::dashboards {

// One alert as the 18 columns of the table, in table order.
struct AlertRow {
  double created_timestamp = 0;
  QString serial_number;
  QVariantList values;
};

struct BusyRetry {
  std::chrono::milliseconds wait{100};
  int retries = 20;
};

struct InsertOutcome {
  int inserted = 0;          // new rows; duplicates of stored alerts are not counted
  QList<bool> row_inserted;  // per row of the batch
  bool failed = false;
  QString error;
};

class DatabaseError : public std::runtime_error {
public:
  explicit DatabaseError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

class AlertsDatabase {
public:
  static constexpr const char* DRIVER = "QSQLITE";
  static constexpr const char* FILE_NAME = "alerts.db";
  // Rows indexed per transaction: a few tens of milliseconds of write lock.
  static constexpr int WORD_INDEX_BATCH = 1024;

  // The table's columns in table order.
  static const QStringList& columns();

  // Adds and opens a connection of that name (the driver's registry is
  // process-wide); throws DatabaseError with the driver's message.
  static QSqlDatabase open(const QString& path, const QString& connection_name);
  static void close_connection(const QString& connection_name);

  // Creates the table, indexes and word index when missing. Empty: fine;
  // otherwise what failed. `corrupt` is set when the file is not a database
  // SQLite can read (as opposed to, say, a folder without write access).
  static QString initialise(const QString& path, bool* corrupt);

  static std::mutex& write_lock();

  // The rows in one transaction under the write lock; a busy database rolls
  // the batch back and tries it again after `retry.wait`, at most
  // `retry.retries` more times. Duplicates are skipped without failing.
  static InsertOutcome insert_rows(QSqlDatabase& db, const QList<AlertRow>& rows,
                                   const BusyRetry& retry);
  // Adds to the word index at most `most` of the rows stored since it was
  // last brought up to date, in one write transaction; how many it added
  // (0: up to date), or -1 when it failed (logged).
  static int index_words(QSqlDatabase& db, int most = WORD_INDEX_BATCH);
  // Sets every column of the record, matched by its key; throws
  // DatabaseError("Update failed:" + the error).
  static void update_record(QSqlDatabase& db, const QSqlRecord& record);
  // One column of one record (the read and favourite marks).
  static void update_column(QSqlDatabase& db, double created_timestamp, const QString& serial,
                            const QString& column, const QVariant& value);

  // 0 when the serial has none; throws DatabaseError.
  static double newest_timestamp(QSqlDatabase& db, const QString& serial);
  static std::optional<QSqlRecord> read_record(QSqlDatabase& db, double created_timestamp,
                                               const QString& serial);

  // "statement: <statement>\nproblem: <error>", as initialisation logs it.
  static QString statement_problem(const QString& statement, const QString& error);
};

}  // namespace corvexa::dashboards
