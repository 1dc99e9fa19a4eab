#include "dashboards/store/sqlite_statement.h"

#include <sqlite3.h>
#include <QDateTime>
#include <QSqlDriver>

namespace corvexa::dashboards {
namespace {

sqlite3* handle_of(QSqlDatabase& db) {
  const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(handle.constData());
}

// As UTF-8, the database's own encoding: SQLite's conversion from UTF-16
// was a good part of binding a row.
int bind_text(sqlite3_stmt* statement, int position, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return sqlite3_bind_text(statement, position, utf8.constData(), int(utf8.size()),
                           SQLITE_TRANSIENT);
}

// The driver binds NULL for a null variant and for a null text, bytes or
// date-time inside one.
bool is_null(const QVariant& value) {
  if (value.isNull()) return true;
  switch (value.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(value.constData())->isNull();
    case QMetaType::QDateTime: return static_cast<const QDateTime*>(value.constData())->isNull();
    default: return false;
  }
}

}  // namespace

SqliteStatement::SqliteStatement(QSqlDatabase& db, const QString& sql) : handle_(handle_of(db)) {
  if (!handle_) {
    error_text_ = QStringLiteral("not an open SQLite connection");
    return;
  }
  if (sqlite3_prepare16_v2(handle_, sql.utf16(), int(sql.size() * qsizetype(sizeof(char16_t))),
                           &statement_, nullptr) != SQLITE_OK) {
    take_error();
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

bool SqliteStatement::run(const QVariantList& values) {
  if (!statement_) return false;
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (!bind(int(i + 1), values[i])) {
      take_error();
      sqlite3_reset(statement_);
      return false;
    }
  }
  const int result = sqlite3_step(statement_);
  // The error of a failed step is the statement's until it is reset.
  if (result != SQLITE_DONE && result != SQLITE_ROW) take_error();
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  return result == SQLITE_DONE || result == SQLITE_ROW;
}

int SqliteStatement::changes() const { return handle_ ? sqlite3_changes(handle_) : 0; }

// As Qt's SQLite driver binds them: nulls as NULL, bytes as a blob, date-times
// as ISO 8601 text with milliseconds, other values as numbers or text.
bool SqliteStatement::bind(int position, const QVariant& value) {
  if (is_null(value)) return sqlite3_bind_null(statement_, position) == SQLITE_OK;
  int result = SQLITE_OK;
  switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt: result = sqlite3_bind_int(statement_, position, value.toInt()); break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      result = sqlite3_bind_int64(statement_, position, value.toLongLong());
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      result = sqlite3_bind_double(statement_, position, value.toDouble());
      break;
    case QMetaType::QByteArray: {
      const auto* bytes = static_cast<const QByteArray*>(value.constData());
      result = sqlite3_bind_blob(statement_, position, bytes->constData(), int(bytes->size()),
                                 SQLITE_TRANSIENT);
      break;
    }
    case QMetaType::QDateTime: {
      // A batch's rows share their time of receipt: one conversion to local
      // time, not one per row.
      const QDateTime date_time = value.toDateTime();
      if (date_time != last_date_time_) {
        last_date_time_ = date_time;
        last_date_time_text_ = date_time.toString(Qt::ISODateWithMs);
      }
      result = bind_text(statement_, position, last_date_time_text_);
      break;
    }
    default: result = bind_text(statement_, position, value.toString()); break;
  }
  return result == SQLITE_OK;
}

void SqliteStatement::take_error() {
  error_code_ = sqlite3_errcode(handle_) & 0xff;
  error_text_ = QString::fromUtf8(sqlite3_errmsg(handle_));
}

}  // namespace corvexa::dashboards
