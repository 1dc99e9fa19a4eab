/*
 * Serves stored alerts to Qt views as a table, newest first, in pages of CHUNK_SIZE rows read over
 * a database connection of its own. A filter or a search empties the table and loads the first
 * page; views ask for later ones through canFetchMore and fetchMore. Before reading a page,
 * load_page counts the matches, and that count also decides how where_clause words the page's
 * query. Signals of the sync object bring changes: added alerts are gathered behind a timer into
 * one reload, a changed record is read again and replaced in place. close_model ends both and
 * gives the connection up.
 */
#include "dashboards/store/alerts_model.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "dashboards/dashboards_logging.h"
#include "dashboards/store/alerts_data_sync.h"
#include "dashboards/store/alerts_database.h"

namespace corvexa::dashboards {
namespace {

// A count of 3 gives "?, ?, ?". A count of 0 gives an empty text, and SQLite takes the resulting
// IN () as matching nothing.
QString marks(qsizetype count) {
  QStringList list;
  for (qsizetype i = 0; i < count; ++i) list << QStringLiteral("?");
  return list.join(", ");
}

// Binds by position from 0, so the values must have been appended in the order in which their
// question marks stand in the statement.
void bind_all(QSqlQuery& query, const QVariantList& values) {
  for (qsizetype i = 0; i < values.size(); ++i) query.bindValue(int(i), values[i]);
}

}  // namespace

// The view id becomes part of the connection name, and connection names are process-wide: models
// open at the same time need different view ids. When the database can't be opened the model still
// comes up, with columns but without rows.
AlertsModel::AlertsModel(AlertsDataSync* sync, const QString& database_path, const QString& view_id,
                         QObject* parent)
    : QAbstractTableModel(parent),
      sync_(sync),
      view_id_(view_id),
      connection_name_(QStringLiteral("alerts_dashboard_") + view_id) {
  try {
    db_ = AlertsDatabase::open(database_path, connection_name_);
    QSqlQuery query(db_);
    if (query.exec(QStringLiteral("SELECT * FROM alerts LIMIT 1"))) {
      const QSqlRecord record = query.record();
      for (int i = 0; i < record.count(); ++i) columns_ << record.fieldName(i);
    }
  } catch (const DatabaseError& error) {
    qCWarning(LOG_DASHBOARDS).noquote() << error.what();
  }
  // Reached without names when opening or the query failed; the schema's own list then keeps
  // columnCount and fieldIndex usable.
  if (columns_.isEmpty()) columns_ = AlertsDatabase::columns();
  reload_timer_.setSingleShot(true);
  connect(&reload_timer_, &QTimer::timeout, this, &AlertsModel::on_reload_due);
  // Started here, so that alerts arriving within the first interval after construction already
  // wait for the rest of it.
  since_reload_.start();
  if (sync_) {
    // Queued, so the slots run in this model's thread even when a sync thread emits; they use db_,
    // which must stay in one thread. The connections are kept for close_model to cut.
    sync_connections_ << connect(sync_, &AlertsDataSync::rows_added, this,
                                 &AlertsModel::on_rows_added, Qt::QueuedConnection)
                      << connect(sync_, &AlertsDataSync::record_changed, this,
                                 &AlertsModel::on_record_changed, Qt::QueuedConnection);
  }
}

AlertsModel::~AlertsModel() { close_model(); }

QString AlertsModel::view_id() const { return view_id_; }

void AlertsModel::set_reload_interval(std::chrono::milliseconds interval) {
  reload_interval_ = interval;
}

// Without select the new filter is only stored: rows already loaded stay as they are until the
// next reload. The words of an earlier search remain in force.
void AlertsModel::set_filter(const QString& devices, const QString& categories, bool select) {
  devices_ = devices.split(',');
  categories_ = categories.split(',');
  if (!select) return;
  selected_ = true;
  reload();
}

void AlertsModel::do_search(const QStringList& words) {
  words_.clear();
  // An empty word (two spaces in a row) narrows nothing.
  for (const QString& word : words) {
    if (!word.isEmpty()) words_ << word;
  }
  selected_ = true;
  reload();
}

// Writes the condition and appends its values in step: devices, categories, then words. For a page
// it follows the flags set by count_rows, which must therefore have run for the same filter and
// words. For a count (for_page false) the time order is ignored.
QString AlertsModel::where_clause(QVariantList* values, bool for_page) const {
  const bool in_time_order = for_page && pages_in_time_order_;
  // A unary plus leaves the value unchanged but stops SQLite from using an index for that term,
  // which steers it to walk the alerts in time order instead.
  const QString off_index = in_time_order ? QStringLiteral("+") : QString();
  QString where = QStringLiteral("%1serial_number IN (%2) AND %1alert_type IN (%3)")
                      .arg(off_index, marks(devices_.size()), marks(categories_.size()));
  for (const QString& serial : devices_) values->append(serial);
  for (const QString& category : categories_) values->append(category);
  if (words_.isEmpty()) return where;
  // Read in time order, each row is checked as it comes: the page ends after
  // its rows, long before the index's answer would be complete.
  if (!search_by_word_index_ || in_time_order)
    return where + QStringLiteral(" AND ") + words_like(values);
  where += QStringLiteral(" AND rowid IN (%1)").arg(words_in_index(values));
  // The index narrows the rows first, so the slower LIKE test is left with its hits.
  if (recheck_words_) where += QStringLiteral(" AND ") + words_like(values);
  return where;
}

// All words must stand in the same column: "disk full" matches a title holding both, not a title
// with "disk" and a message with "full". Each word is bound twice, once per column, so two words
// append four values.
QString AlertsModel::words_like(QVariantList* values) const {
  const auto all_words_in = [&](const QString& column) {
    QStringList terms;
    for (const QString& word : words_) {
      terms << column + QStringLiteral(" LIKE ?");
      values->append(QStringLiteral("%") + word.toLower() + QStringLiteral("%"));
    }
    return terms.join(QStringLiteral(" AND "));
  };
  const QString in_title = all_words_in(QStringLiteral("title"));
  const QString in_message = all_words_in(QStringLiteral("message"));
  return QStringLiteral("((%1) OR (%2))").arg(in_title, in_message);
}

// The words disk and full become (title : "disk" AND title : "full") OR (message : "disk" AND
// message : "full"), bound as the single MATCH value. The LIKE values of the second SELECT must
// follow it.
QString AlertsModel::words_in_index(QVariantList* values) const {
  // Each word a phrase of its trigrams: found where it stands as a substring,
  // in any case (quotes inside it doubled, so any text is one phrase).
  const auto all_words_in = [&](const QString& column) {
    QStringList terms;
    for (QString word : words_)
      terms << column + QStringLiteral(" : \"") + word.replace('"', QStringLiteral("\"\"")) +
                   QStringLiteral("\"");
    return terms.join(QStringLiteral(" AND "));
  };
  values->append(
      QStringLiteral("(%1) OR (%2)")
          .arg(all_words_in(QStringLiteral("title")), all_words_in(QStringLiteral("message"))));
  // Rows stored after indexed_to are not in the word index yet, so they are searched with LIKE;
  // without this part the newest alerts would be missing from a search. UNION ALL removes no
  // duplicates, so a count relies on the two halves not overlapping.
  const QString tail = words_like(values);
  return QStringLiteral(
             "SELECT rowid FROM alerts_words WHERE alerts_words MATCH ? UNION ALL "
             "SELECT rowid FROM alerts WHERE rowid > (SELECT indexed_to FROM alerts_words_state) "
             "AND %1")
      .arg(tail);
}

// A trigram index can't find fewer than three characters. They are counted as code points, since
// one emoji takes two QChars. In LIKE, % and _ are wildcards, while the index would take them
// literally, so such words stay with LIKE.
bool AlertsModel::index_can_find_words() const {
  return std::all_of(words_.cbegin(), words_.cend(), [](const QString& word) {
    return word.toUcs4().size() >= 3 && !word.contains('%') && !word.contains('_');
  });
}

// On failure the number of loaded rows is returned; used as the total, it makes canFetchMore
// answer false instead of asking for pages again and again.
int AlertsModel::count(const QString& statement, const QVariantList& values) {
  QSqlQuery query(db_);
  query.prepare(statement);
  bind_all(query, values);
  if (!query.exec() || !query.next()) {
    qCWarning(LOG_DASHBOARDS).noquote()
        << QStringLiteral("Alerts of %1 not counted: %2").arg(view_id_, query.lastError().text());
    return int(rows_.size());
  }
  return query.value(0).toInt();
}

int AlertsModel::filtered_rows() {
  // The per-device, per-category counts the store keeps.
  QVariantList values;
  for (const QString& serial : devices_) values.append(serial);
  for (const QString& category : categories_) values.append(category);
  return count(QStringLiteral("SELECT COALESCE(SUM(n), 0) FROM alerts_counts WHERE "
                              "serial_number IN (%1) AND alert_type IN (%2)")
                   .arg(marks(devices_.size()), marks(categories_.size())),
               values);
}

int AlertsModel::store_rows() {
  return count(QStringLiteral("SELECT COALESCE(SUM(n), 0) FROM alerts_counts"), {});
}

// Returns the number of matches and sets the three flags where_clause reads. The order matters:
// the word index is chosen before the count that uses it, and the page order is settled last, from
// that count.
int AlertsModel::count_rows() {
  const int filtered = filtered_rows();
  const int stored = store_rows();
  // A page read in time order walks about page * store / found rows of the
  // store; read through an index it walks the rows that index holds for the
  // filter and sorts what it found. The shorter walk wins.
  const auto in_time_order = [stored](int found, int through_index) {
    // Were CHUNK_SIZE 256 and 1,000,000 alerts stored, a filter passing 100,000 gives 256 million
    // against 10 billion: time order. One passing 10,000 gives 256 million against 100 million:
    // index. With nothing found in a filled store the index wins too, which spares a walk through
    // everything. The products need 64 bits.
    return qint64(CHUNK_SIZE) * stored <= qint64(found) * through_index;
  };
  pages_in_time_order_ = in_time_order(filtered, filtered);
  if (words_.isEmpty()) return filtered;
  // Up to the limit, testing the filtered rows with LIKE is good enough and the index is left
  // alone.
  search_by_word_index_ = filtered > search_scan_limit_ && index_can_find_words();
  // SQLite's LIKE ignores case for ASCII letters only, while the index folds other letters too.
  // Checking its hits again with LIKE keeps both ways of searching to the same answer.
  recheck_words_ = std::any_of(words_.cbegin(), words_.cend(), [](const QString& word) {
    return std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.unicode() > 0x7f; });
  });
  QVariantList values;
  int found = 0;
  if (search_by_word_index_ && filtered == stored && !recheck_words_) {
    // The filter lets every stored alert through: the index counts alone,
    // without reading a row.
    const QString in_index = words_in_index(&values);
    found = count(QStringLiteral("SELECT count(*) FROM (%1)").arg(in_index), values);
  } else {
    found =
        count(QStringLiteral("SELECT count(*) FROM alerts WHERE ") + where_clause(&values, false),
              values);
  }
  // By word index the walk covers just the found rows; with LIKE it covers every row the filter
  // passes, which favours time order sooner.
  pages_in_time_order_ = in_time_order(found, search_by_word_index_ ? found : filtered);
  return found;
}

// Appends the next page after the rows already loaded, or the first one when there are none. If
// reading fails the rows stay as they were, though total_ is already new.
void AlertsModel::load_page() {
  if (!db_.isOpen()) return;
  // Must come before where_clause, which depends on the flags set while counting.
  total_ = count_rows();
  QVariantList values;
  QSqlQuery query(db_);
  query.setForwardOnly(true);
  // The serial number breaks ties between alerts of the same time, so successive offsets follow
  // one order. Search words are bound, not written into the text, so a % in them can't disturb the
  // chained arg calls.
  query.prepare(QStringLiteral("SELECT * FROM alerts WHERE %1 "
                               "ORDER BY created_timestamp DESC, serial_number DESC "
                               "LIMIT %2 OFFSET %3")
                    .arg(where_clause(&values, true))
                    .arg(CHUNK_SIZE)
                    .arg(rows_.size()));
  bind_all(query, values);
  if (!query.exec()) {
    qCWarning(LOG_DASHBOARDS).noquote()
        << QStringLiteral("Alerts of %1 not read: %2").arg(view_id_, query.lastError().text());
    return;
  }
  QList<QSqlRecord> page;
  while (query.next()) page.append(query.record());
  // An empty page would give beginInsertRows a last row before its first.
  if (page.isEmpty()) return;
  beginInsertRows({}, int(rows_.size()), int(rows_.size() + page.size() - 1));
  rows_ += page;
  endInsertRows();
}

// Drops every loaded page and reads just the first again; views fetch the others anew as they need
// them.
void AlertsModel::reload() {
  beginResetModel();
  rows_.clear();
  endResetModel();
  load_page();
}

// Gathers the counts per device until the timer fires. A count of 0 is still passed on but causes
// no reload.
void AlertsModel::on_rows_added(const QString& serial, int count) {
  if (!devices_.contains(serial)) return;
  if (!pending_counts_.contains(serial)) pending_serials_ << serial;
  pending_counts_[serial] += count;
  if (count > 0) reload_pending_ = true;
  // A running timer is not restarted, so a steady stream of alerts can't put the reload off.
  if (reload_timer_.isActive()) return;
  const auto since = std::chrono::milliseconds(since_reload_.elapsed());
  // With an interval of 1000 ms and 300 ms gone, the wait is 700 ms; after 4000 ms it is 0 and the
  // reload comes with the next pass of the event loop.
  reload_timer_.start(std::max(std::chrono::milliseconds(0), reload_interval_ - since));
}

// Reloads before emitting, so receivers of rows_added find the new rows in the model. While
// nothing has been selected the reload stays pending for a later firing.
void AlertsModel::on_reload_due() {
  if (reload_pending_ && selected_) {
    reload();
    since_reload_.restart();
    reload_pending_ = false;
  }
  // Emptied before emitting, so counts that arrive during the signals start a fresh round. The
  // list keeps the order of arrival, which the hash does not.
  const QStringList serials = std::exchange(pending_serials_, {});
  const QHash<QString, int> counts = std::exchange(pending_counts_, {});
  for (const QString& serial : serials) Q_EMIT rows_added(serial, counts.value(serial));
}

void AlertsModel::on_record_changed(double created_timestamp, const QString& serial) {
  if (!devices_.contains(serial) || !db_.isOpen()) return;
  std::optional<QSqlRecord> record;
  try {
    record = AlertsDatabase::read_record(db_, created_timestamp, serial);
  } catch (const DatabaseError& error) {
    qCWarning(LOG_DASHBOARDS).noquote() << error.what();
  }
  if (!record) return;
  for (qsizetype row = 0; row < rows_.size(); ++row) {
    const QSqlRecord& loaded = rows_[row];
    // Columns 0 and 1 are the creation time and the serial number, the key of a record. A record
    // on a page not loaded yet needs nothing: it is read fresh later.
    if (loaded.value(0).toDouble() == created_timestamp && loaded.value(1).toString() == serial) {
      rows_[row] = *record;
      Q_EMIT dataChanged(index(int(row), 0), index(int(row), columnCount() - 1), {Qt::EditRole});
      return;
    }
  }
}

int AlertsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int AlertsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant AlertsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size())
    return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  return rows_[index.row()].value(index.column());
}

bool AlertsModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size() ||
      (role != Qt::EditRole && role != Qt::DisplayRole))
    return false;
  headers_.insert(section, value);
  Q_EMIT headerDataChanged(orientation, section, section);
  return true;
}

QVariant AlertsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= columns_.size()) return {};
  // A title given through setHeaderData wins; otherwise the column's name is shown.
  return headers_.value(section, columns_.at(section));
}

bool AlertsModel::canFetchMore(const QModelIndex& parent) const {
  // total_ is the count made with the last page, so this turns false once all matches are loaded.
  return !parent.isValid() && db_.isOpen() && rows_.size() < total_;
}

void AlertsModel::fetchMore(const QModelIndex& parent) {
  if (!parent.isValid()) load_page();
}

int AlertsModel::fieldIndex(const QString& column_name) const {
  return int(columns_.indexOf(column_name));
}

QSqlRecord AlertsModel::record(int row) const {
  return row >= 0 && row < rows_.size() ? rows_[row] : QSqlRecord();
}

// Writes to the database only. The loaded row follows when record_changed comes back through the
// queue, which also updates other models on the same sync object; without one the row keeps its
// old value until a reload.
void AlertsModel::alert_set_read(double created_timestamp, const QString& serial) {
  try {
    AlertsDatabase::update_column(db_, created_timestamp, serial, QStringLiteral("is_read"), 1);
  } catch (const DatabaseError& error) {
    qCWarning(LOG_DASHBOARDS).noquote() << error.what();
    return;
  }
  if (sync_) Q_EMIT sync_->record_changed(created_timestamp, serial);
}

void AlertsModel::alert_set_favorite(double created_timestamp, const QString& serial,
                                     int favorite) {
  try {
    AlertsDatabase::update_column(db_, created_timestamp, serial, QStringLiteral("is_favorite"),
                                  favorite ? 1 : 0);
  } catch (const DatabaseError& error) {
    qCWarning(LOG_DASHBOARDS).noquote() << error.what();
    return;
  }
  if (sync_) Q_EMIT sync_->record_changed(created_timestamp, serial);
}

int AlertsModel::get_total_row_count() const { return total_; }

// Changes what canFetchMore compares with, until the next page load counts again.
void AlertsModel::set_total_row_count(int total) { total_ = total; }

// May be called more than once; the destructor runs it again after an explicit close. Signals and
// timer stop first, so that neither starts work on a connection being closed.
void AlertsModel::close_model() {
  for (const auto& connection : std::exchange(sync_connections_, {})) disconnect(connection);
  reload_timer_.stop();
  if (db_.isValid()) {
    // Qt wants no handle left on a connection when it is removed, so the model's own is dropped
    // first.
    db_ = QSqlDatabase();
    AlertsDatabase::close_connection(connection_name_);
  }
  if (!rows_.isEmpty()) {
    beginResetModel();
    rows_.clear();
    endResetModel();
  }
  total_ = 0;
}

}  // namespace corvexa::dashboards
