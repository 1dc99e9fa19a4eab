#pragma once
// One prepared statement on the SQLite handle under a Qt connection, for the
// store's hot write path: QSqlQuery's positional binding formats a
// placeholder name for every value it binds, which cost more than SQLite's
// own work on an alert's 18 columns. Values are bound as the Qt driver binds
// them, so rows read back the same whichever way they were written.
//
// Threads: the connection's thread; it runs inside whatever transaction the
// connection has open.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace corvexa::dashboards {

class SqliteStatement {
public:
  // Prepares `sql` on the connection's handle; ok() tells whether it could.
  SqliteStatement(QSqlDatabase& db, const QString& sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool ok() const { return statement_ != nullptr; }
  // Binds the values to the parameters in order, runs the statement to its
  // end and resets it. True when it ran; otherwise error_code() and
  // error_text() tell why.
  bool run(const QVariantList& values);
  // Rows the last run inserted, changed or deleted.
  int changes() const;
  // SQLite's primary result code of the last failure (5 busy, 19 constraint).
  int error_code() const { return error_code_; }
  QString error_text() const { return error_text_; }

private:
  bool bind(int position, const QVariant& value);
  void take_error();

  sqlite3* handle_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
  int error_code_ = 0;
  QString error_text_;
  QDateTime last_date_time_;
  QString last_date_time_text_;
};

}  // namespace corvexa::dashboards
