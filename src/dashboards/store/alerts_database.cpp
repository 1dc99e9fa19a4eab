#include "dashboards/store/alerts_database.h"

#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include "dashboards/dashboards_logging.h"
#include "dashboards/store/sqlite_statement.h"

namespace corvexa::dashboards {
namespace {

constexpr int SQLITE_CODE_BUSY = 5;
constexpr int SQLITE_CODE_LOCKED = 6;
constexpr int SQLITE_CODE_CORRUPT = 11;
constexpr int SQLITE_CODE_NOTADB = 26;
constexpr int SQLITE_CODE_CONSTRAINT = 19;

// The primary result code (the low byte of an extended one); 0 when none.
int native_code(const QSqlError& error) {
  bool ok = false;
  const int code = error.nativeErrorCode().toInt(&ok);
  return ok ? code & 0xff : 0;
}

bool is_busy(int code) { return code == SQLITE_CODE_BUSY || code == SQLITE_CODE_LOCKED; }

// Errors after which SQLite may have ended the transaction itself: the batch
// stops there rather than go on outside a transaction.
bool ends_the_batch(int code) { return code != 19 && code != 20 && code != 25; }

QStringList schema_statements() {
  return {
      QStringLiteral("PRAGMA journal_mode=WAL"),
      QStringLiteral("CREATE TABLE IF NOT EXISTS alerts ("
                     "created_timestamp real NOT NULL, "
                     "serial_number varchar(128) NOT NULL, "
                     "device_name varchar(256), "
                     "title varchar(128), "
                     "message varchar(512), "
                     "alert_type varchar(128), "
                     "alert_tags text, "
                     "received_at datetime, "
                     "created_at datetime, "
                     "attachments_status integer, "
                     "attachments text, "
                     "is_read int, "
                     "geo_lat double, "
                     "geo_lon double, "
                     "attachments_processed text, "
                     "preview_image_path varchar(1024), "
                     "is_favorite int, "
                     "attachments_processed_size int, "
                     "PRIMARY KEY (created_timestamp, serial_number))"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS alerts_idx_attachments_status ON alerts "
                     "(created_timestamp, serial_number, attachments_status)"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS alerts_idx_created_at ON alerts "
                     "(created_timestamp, serial_number, created_at)"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS alerts_idx_search1 ON alerts "
                     "(serial_number, alert_type, title, message)"),
  };
}

// Word search over title and message. Trigrams serve LIKE '%word%' with the
// meaning of a plain LIKE (ASCII case folded), which on a large store a scan
// of the titles cannot do in time. The index holds no text of its own: it
// points at the alerts' rowids, so the store must never be VACUUMed (that
// may renumber them).
//
// Indexing a row costs several times storing it, so inserts leave it to
// index_words(), which indexes everything above `indexed_to` in large
// transactions behind the writers; searches scan that short tail themselves.
// Only a row whose rowid is at or below the mark (SQLite reuses the highest
// rowid after a delete) is indexed at once by its trigger.
QStringList word_index_statements() {
  return {
      QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS alerts_words USING fts5("
                     "title, message, content='alerts', content_rowid='rowid', "
                     "tokenize='trigram')"),
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS alerts_words_insert AFTER INSERT ON alerts "
                     "WHEN new.rowid <= (SELECT indexed_to FROM alerts_words_state) "
                     "BEGIN INSERT INTO alerts_words(rowid, title, message) "
                     "VALUES (new.rowid, new.title, new.message); END"),
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS alerts_words_delete AFTER DELETE ON alerts "
                     "WHEN old.rowid <= (SELECT indexed_to FROM alerts_words_state) "
                     "BEGIN INSERT INTO alerts_words(alerts_words, rowid, title, message) "
                     "VALUES ('delete', old.rowid, old.title, old.message); END"),
      // Record updates set every column; only a changed text re-indexes.
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS alerts_words_update AFTER UPDATE ON alerts "
                     "WHEN (old.title IS NOT new.title OR old.message IS NOT new.message) "
                     "AND old.rowid <= (SELECT indexed_to FROM alerts_words_state) "
                     "BEGIN INSERT INTO alerts_words(alerts_words, rowid, title, message) "
                     "VALUES ('delete', old.rowid, old.title, old.message); "
                     "INSERT INTO alerts_words(rowid, title, message) "
                     "VALUES (new.rowid, new.title, new.message); END"),
  };
}

// A store whose word index was kept up by triggers on every insert: its
// index is complete, so the mark starts at its newest row; a store without
// one starts at 0 and is indexed behind. The old triggers go in the same
// transaction that sets the mark, or rows could be indexed twice.
QStringList word_mark_statements(bool had_words) {
  QStringList statements{QStringLiteral("BEGIN IMMEDIATE")};
  if (had_words) {
    for (const char* name : {"alerts_words_insert", "alerts_words_delete", "alerts_words_update"})
      statements << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(name));
  }
  statements << QStringLiteral("CREATE TABLE alerts_words_state (indexed_to integer NOT NULL)")
             << QStringLiteral("INSERT INTO alerts_words_state VALUES (%1)")
                    .arg(had_words ? QStringLiteral("(SELECT coalesce(max(rowid), 0) FROM alerts)")
                                   : QStringLiteral("0"));
  return statements;
}

// Rows per device and category: a dashboard's total under its filter is then
// a sum over a few dozen rows instead of a count over the whole store, which
// on a large one took longer than a page may. insert_rows() adds its batch's
// rows once per device and category (a trigger per row cost nearly as much
// as the row); triggers follow the rarer updates and deletes.
QStringList counts_statements() {
  return {
      QStringLiteral("CREATE TABLE IF NOT EXISTS alerts_counts (serial_number text NOT NULL, "
                     "alert_type text NOT NULL, n integer NOT NULL, "
                     "PRIMARY KEY (serial_number, alert_type))"),
      QStringLiteral("DROP TRIGGER IF EXISTS alerts_counts_insert"),
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS alerts_counts_delete AFTER DELETE ON alerts "
                     "BEGIN UPDATE alerts_counts SET n = n - 1 WHERE serial_number = "
                     "old.serial_number AND alert_type = coalesce(old.alert_type, ''); END"),
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS alerts_counts_update AFTER UPDATE ON alerts "
                     "WHEN old.serial_number IS NOT new.serial_number "
                     "OR old.alert_type IS NOT new.alert_type "
                     "BEGIN UPDATE alerts_counts SET n = n - 1 WHERE serial_number = "
                     "old.serial_number AND alert_type = coalesce(old.alert_type, ''); "
                     "INSERT INTO alerts_counts VALUES "
                     "(new.serial_number, coalesce(new.alert_type, ''), 1) "
                     "ON CONFLICT (serial_number, alert_type) DO UPDATE SET n = n + 1; END"),
  };
}

QString insert_statement() {
  const QStringList& names = AlertsDatabase::columns();
  QStringList marks;
  for (qsizetype i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
  return QStringLiteral("INSERT OR IGNORE INTO alerts (%1) VALUES (%2)")
      .arg(names.join(", "), marks.join(", "));
}

QString update_statement() {
  QStringList sets;
  for (const QString& name : AlertsDatabase::columns()) sets << name + QStringLiteral(" = ?");
  return QStringLiteral("UPDATE alerts SET %1 WHERE created_timestamp = ? AND serial_number = ?")
      .arg(sets.join(", "));
}

struct Outcome {
  int code = 0;
  QString error;
  bool ok() const { return error.isEmpty(); }
  static Outcome of(const QSqlError& e) { return {native_code(e), e.text()}; }
};

// BEGIN IMMEDIATE takes SQLite's write lock at once, so a busy database
// shows here rather than half-way through a batch.
template <class Body>
Outcome in_write_transaction(QSqlDatabase& db, Body&& body) {
  std::lock_guard lock(AlertsDatabase::write_lock());
  QSqlQuery control(db);
  if (!control.exec(QStringLiteral("BEGIN IMMEDIATE"))) return Outcome::of(control.lastError());
  Outcome outcome = body();
  if (outcome.ok() && !control.exec(QStringLiteral("COMMIT"))) {
    outcome = Outcome::of(control.lastError());
  }
  if (!outcome.ok()) control.exec(QStringLiteral("ROLLBACK"));
  return outcome;
}

// The batch's new rows added to the counts per device and category, in the
// batch's own transaction.
Outcome add_to_counts(QSqlDatabase& db, const QList<AlertRow>& rows,
                      const QList<bool>& row_inserted) {
  static const qsizetype type_column = AlertsDatabase::columns().indexOf("alert_type");
  QMap<std::pair<QString, QString>, int> added;
  for (qsizetype i = 0; i < rows.size() && i < row_inserted.size(); ++i) {
    if (row_inserted[i])
      ++added[{rows[i].serial_number, rows[i].values.value(type_column).toString()}];
  }
  if (added.isEmpty()) return {};
  QSqlQuery query(db);
  if (!query.prepare(QStringLiteral("INSERT INTO alerts_counts VALUES (?, ?, ?) "
                                    "ON CONFLICT (serial_number, alert_type) "
                                    "DO UPDATE SET n = n + excluded.n")))
    return Outcome::of(query.lastError());
  for (auto it = added.cbegin(); it != added.cend(); ++it) {
    query.bindValue(0, it.key().first);
    query.bindValue(1, it.key().second);
    query.bindValue(2, it.value());
    if (!query.exec()) return Outcome::of(query.lastError());
  }
  return {};
}

}  // namespace

const QStringList& AlertsDatabase::columns() {
  static const QStringList names{"created_timestamp",
                                 "serial_number",
                                 "device_name",
                                 "title",
                                 "message",
                                 "alert_type",
                                 "alert_tags",
                                 "received_at",
                                 "created_at",
                                 "attachments_status",
                                 "attachments",
                                 "is_read",
                                 "geo_lat",
                                 "geo_lon",
                                 "attachments_processed",
                                 "preview_image_path",
                                 "is_favorite",
                                 "attachments_processed_size"};
  return names;
}

std::mutex& AlertsDatabase::write_lock() {
  static std::mutex lock;
  return lock;
}

QString AlertsDatabase::statement_problem(const QString& statement, const QString& error) {
  return QStringLiteral("statement: ") + statement + QStringLiteral("\nproblem: ") + error;
}

QSqlDatabase AlertsDatabase::open(const QString& path, const QString& connection_name) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(DRIVER), connection_name);
  db.setDatabaseName(path);
  // The driver's own wait on a busy database stays short: the store's writers
  // meet under write_lock(), so a busy file means another process, and the
  // stated retries (logged) are what handles that.
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=250"));
  if (!db.open()) {
    const QString text = db.lastError().text();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection_name);
    throw DatabaseError(QStringLiteral("Cannot open %1: %2").arg(path, text));
  }
  // Safe with WAL: a power cut loses at most the last transactions, which the
  // next pull fetches again.
  QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
  // Pulls commit every 32 rows and rewrite the same index pages each time;
  // checkpointing every 10,000 pages (about 40 MB of log) instead of 1,000
  // copies each page back once rather than ten times, which more than
  // doubled the rate of small transactions here.
  QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_autocheckpoint=10000"));
  return db;
}

void AlertsDatabase::close_connection(const QString& connection_name) {
  {
    QSqlDatabase db = QSqlDatabase::database(connection_name, false);
    if (db.isValid()) db.close();
  }
  QSqlDatabase::removeDatabase(connection_name);
}

QString AlertsDatabase::initialise(const QString& path, bool* corrupt) {
  *corrupt = false;
  const QString name = QStringLiteral("alerts_init_%1").arg(quintptr(QThread::currentThreadId()));
  QStringList problems;
  try {
    QSqlDatabase db = open(path, name);
    QSqlQuery query(db);
    // Opening never reads the file; the first statement tells whether it is one.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
      const int code = native_code(query.lastError());
      *corrupt = code == SQLITE_CODE_CORRUPT || code == SQLITE_CODE_NOTADB;
      problems << statement_problem(query.lastQuery(), query.lastError().text());
    } else {
      query.finish();
      const auto exists = [&](const char* name) {
        query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"));
        query.bindValue(0, QString::fromLatin1(name));
        const bool found = query.exec() && query.next();
        query.finish();
        return found;
      };
      // A store made before these existed gets them filled from its rows.
      const bool had_words = exists("alerts_words");
      const bool had_mark = exists("alerts_words_state");
      const bool had_counts = exists("alerts_counts");
      QStringList statements = schema_statements();
      if (!had_mark) statements << word_mark_statements(had_words);
      statements << word_index_statements();
      if (!had_mark) statements << QStringLiteral("COMMIT");
      statements << counts_statements();
      if (!had_counts) {
        statements << QStringLiteral(
            "INSERT INTO alerts_counts SELECT serial_number, "
            "coalesce(alert_type, ''), COUNT(*) FROM alerts GROUP BY 1, 2");
      }
      for (const QString& statement : statements) {
        if (!query.exec(statement)) {
          const int code = native_code(query.lastError());
          if (code == SQLITE_CODE_CORRUPT || code == SQLITE_CODE_NOTADB) *corrupt = true;
          problems << statement_problem(statement, query.lastError().text());
          qCWarning(LOG_DASHBOARDS).noquote() << problems.last();
        }
        query.finish();
      }
    }
  } catch (const DatabaseError& error) {
    problems << QString::fromStdString(error.what());
  }
  close_connection(name);
  return problems.join('\n');
}

InsertOutcome AlertsDatabase::insert_rows(QSqlDatabase& db, const QList<AlertRow>& rows,
                                          const BusyRetry& retry) {
  InsertOutcome result;
  if (rows.isEmpty()) return result;
  static const QString statement = insert_statement();
  for (int attempt = 0;; ++attempt) {
    int inserted = 0;
    QList<bool> row_inserted;
    row_inserted.reserve(rows.size());
    const Outcome outcome = in_write_transaction(db, [&]() -> Outcome {
      SqliteStatement insert(db, statement);
      if (!insert.ok()) return {insert.error_code(), insert.error_text()};
      for (const AlertRow& row : rows) {
        if (insert.run(row.values)) {
          const bool added = insert.changes() > 0;
          inserted += added ? 1 : 0;
          row_inserted.append(added);
          // A duplicate of a stored alert: refused by the primary key, as
          // pulls that ask from the newest stored one expect.
          if (!added) {
            qCDebug(LOG_DASHBOARDS).noquote()
                << QStringLiteral("Insert failed for %1 after %2 attempts with error code %3")
                       .arg(row.serial_number)
                       .arg(attempt + 1)
                       .arg(SQLITE_CODE_CONSTRAINT);
          }
          continue;
        }
        row_inserted.append(false);
        const Outcome failure{insert.error_code(), insert.error_text()};
        if (is_busy(failure.code) || ends_the_batch(failure.code)) return failure;
        qCDebug(LOG_DASHBOARDS).noquote()
            << QStringLiteral("Insert failed for %1 after %2 attempts with error code %3")
                   .arg(row.serial_number)
                   .arg(attempt + 1)
                   .arg(failure.code);
      }
      return add_to_counts(db, rows, row_inserted);
    });
    if (outcome.ok()) {
      result.inserted = inserted;
      result.row_inserted = row_inserted;
      return result;
    }
    if (!is_busy(outcome.code) || attempt >= retry.retries) {
      result.failed = true;
      result.error = outcome.error;
      qCDebug(LOG_DASHBOARDS).noquote()
          << QStringLiteral("Insert failed for %1 after %2 attempts with error code %3")
                 .arg(rows.first().serial_number)
                 .arg(attempt + 1)
                 .arg(outcome.code);
      return result;
    }
    qCInfo(LOG_DASHBOARDS) << "Trying to insert again because database is locked";
    QThread::msleep(qulonglong(retry.wait.count()));
  }
}

void AlertsDatabase::update_record(QSqlDatabase& db, const QSqlRecord& record) {
  static const QString statement = update_statement();
  const Outcome outcome = in_write_transaction(db, [&]() -> Outcome {
    QSqlQuery query(db);
    if (!query.prepare(statement)) return Outcome::of(query.lastError());
    int i = 0;
    for (const QString& name : columns()) query.bindValue(i++, record.value(name));
    query.bindValue(i++, record.value(QStringLiteral("created_timestamp")));
    query.bindValue(i++, record.value(QStringLiteral("serial_number")));
    if (!query.exec()) return Outcome::of(query.lastError());
    return {};
  });
  if (!outcome.ok()) throw DatabaseError(QStringLiteral("Update failed:") + outcome.error);
}

void AlertsDatabase::update_column(QSqlDatabase& db, double created_timestamp,
                                   const QString& serial, const QString& column,
                                   const QVariant& value) {
  if (!columns().contains(column)) throw DatabaseError(QStringLiteral("Update failed:") + column);
  const Outcome outcome = in_write_transaction(db, [&]() -> Outcome {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE alerts SET %1 = ? WHERE created_timestamp = ? AND "
                                 "serial_number = ?")
                      .arg(column));
    query.bindValue(0, value);
    query.bindValue(1, created_timestamp);
    query.bindValue(2, serial);
    if (!query.exec()) return Outcome::of(query.lastError());
    return {};
  });
  if (!outcome.ok()) throw DatabaseError(QStringLiteral("Update failed:") + outcome.error);
}

int AlertsDatabase::index_words(QSqlDatabase& db, int most) {
  int indexed = 0;
  const Outcome outcome = in_write_transaction(db, [&]() -> Outcome {
    QSqlQuery query(db);
    // Under the write lock nobody moves the mark or adds rows meanwhile.
    if (!query.exec(QStringLiteral("SELECT indexed_to FROM alerts_words_state")) || !query.next())
      return Outcome::of(query.lastError());
    const qint64 from = query.value(0).toLongLong();
    query.finish();
    query.prepare(
        QStringLiteral("SELECT count(*), max(rowid) FROM (SELECT rowid FROM alerts "
                       "WHERE rowid > ? ORDER BY rowid LIMIT ?)"));
    query.bindValue(0, from);
    query.bindValue(1, most);
    if (!query.exec() || !query.next()) return Outcome::of(query.lastError());
    indexed = query.value(0).toInt();
    const qint64 to = query.value(1).toLongLong();
    query.finish();
    if (indexed == 0) return {};
    query.prepare(
        QStringLiteral("INSERT INTO alerts_words(rowid, title, message) "
                       "SELECT rowid, title, message FROM alerts "
                       "WHERE rowid > ? AND rowid <= ?"));
    query.bindValue(0, from);
    query.bindValue(1, to);
    if (!query.exec()) return Outcome::of(query.lastError());
    query.prepare(QStringLiteral("UPDATE alerts_words_state SET indexed_to = ?"));
    query.bindValue(0, to);
    if (!query.exec()) return Outcome::of(query.lastError());
    return {};
  });
  if (!outcome.ok()) {
    qCWarning(LOG_DASHBOARDS).noquote()
        << QStringLiteral("Word index not brought up to date: ") + outcome.error;
    return -1;
  }
  return indexed;
}

double AlertsDatabase::newest_timestamp(QSqlDatabase& db, const QString& serial) {
  QSqlQuery query(db);
  query.prepare(
      QStringLiteral("SELECT MAX(created_timestamp) FROM alerts WHERE serial_number = ?"));
  query.bindValue(0, serial);
  if (!query.exec()) throw DatabaseError(query.lastError().text());
  return query.next() ? query.value(0).toDouble() : 0.0;
}

std::optional<QSqlRecord> AlertsDatabase::read_record(QSqlDatabase& db, double created_timestamp,
                                                      const QString& serial) {
  QSqlQuery query(db);
  query.prepare(
      QStringLiteral("SELECT * FROM alerts WHERE created_timestamp = ? AND serial_number = ?"));
  query.bindValue(0, created_timestamp);
  query.bindValue(1, serial);
  if (!query.exec()) throw DatabaseError(query.lastError().text());
  if (!query.next()) return std::nullopt;
  return query.record();
}

}  // namespace corvexa::dashboards
