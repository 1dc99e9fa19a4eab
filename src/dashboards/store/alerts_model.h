#pragma once
// A read-only table model over the alerts table for one dashboard view: the
// rows of its devices and categories (optionally narrowed by search words),
// newest first, loaded in pages of 128 as the view scrolls.
//
// Threads: event-loop thread only, on a database connection of its own
// ("alerts_dashboard_" + view id). The store's rows_added and record_changed
// reach it queued.

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>

namespace corvexa::dashboards {

class AlertsDataSync;

class AlertsModel : public QAbstractTableModel {
  Q_OBJECT

public:
  static constexpr int CHUNK_SIZE = 128;
  // Searches over at most this many rows of the filter scan them through
  // the filter's index; larger ones go through the word index, whose cost
  // grows with the matches in the whole store instead.
  static constexpr int SEARCH_SCAN_LIMIT = 200000;

  // Made by AlertsDataSync::get_model. Starts empty with a total of 128 and
  // learns its column names from the table.
  AlertsModel(AlertsDataSync* sync, const QString& database_path, const QString& view_id,
              QObject* parent = nullptr);
  ~AlertsModel() override;

  QString view_id() const;

  // Both texts are lists joined by ","; replaces the filter (the search words
  // stay) and, when select is true, reloads from the first page.
  void set_filter(const QString& devices, const QString& categories, bool select);
  // The filter plus these words (the search text split at single spaces; no
  // words: no search condition); reloads from the first page.
  void do_search(const QStringList& words);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // Display and edit roles only.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role = Qt::EditRole) override;
  // A header without a text of its own shows the column name.
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& parent = {}) const override;
  void fetchMore(const QModelIndex& parent = {}) override;

  // The column's number by its name in the table; -1 when unknown.
  int fieldIndex(const QString& column_name) const;
  // The loaded row as a record (empty for a row not loaded).
  QSqlRecord record(int row) const;

  void alert_set_read(double created_timestamp, const QString& serial);
  void alert_set_favorite(double created_timestamp, const QString& serial, int favorite);

  // Rows under the current filter, as last counted.
  int get_total_row_count() const;
  // The search model starts at 0 and is set to 128 before its first search.
  void set_total_row_count(int total);

  // Closes the connection, stops listening to the store, drops the rows.
  void close_model();

  // Bursts of the store's rows_added give one reload at most this often (and
  // at most one per event-loop turn); the counts are re-announced summed.
  void set_reload_interval(std::chrono::milliseconds interval);
  // Tests reach both ways of searching on a small store.
  void set_search_scan_limit(int rows) { search_scan_limit_ = rows; }

Q_SIGNALS:
  // The store's rows_added, for devices in this model's filter, after the
  // model reloaded (also for a count of 0).
  void rows_added(const QString& serial, int count);

private:
  void on_rows_added(const QString& serial, int count);
  void on_record_changed(double created_timestamp, const QString& serial);
  void on_reload_due();
  void reload();
  void load_page();
  int count_rows();
  // The one number a counting statement gives; the loaded rows when it fails.
  int count(const QString& statement, const QVariantList& values);
  // The rows of the devices and categories alone, from the kept counts.
  int filtered_rows();
  // Every alert of the store, from the kept counts.
  int store_rows();
  // The WHERE text of the filter and its bound values in order. For a page the
  // device and category terms are kept off their index, so that the rows are
  // read in time order and the first page needs no sort of the whole set.
  QString where_clause(QVariantList* values, bool for_page) const;
  // Every word in the title or every word in the message, by LIKE.
  QString words_like(QVariantList* values) const;
  // The same through the word index: a query of the rowids it finds and of
  // the rows stored since it was last brought up to date.
  QString words_in_index(QVariantList* values) const;
  // The word index finds a word as LIKE does when it has three characters or
  // more (a trigram) and no LIKE wildcard.
  bool index_can_find_words() const;

  QPointer<AlertsDataSync> sync_;
  const QString view_id_;
  const QString connection_name_;
  QSqlDatabase db_;
  QStringList columns_;
  QHash<int, QVariant> headers_;

  QList<QSqlRecord> rows_;
  int total_ = CHUNK_SIZE;
  QStringList devices_{QString()};
  QStringList categories_{QString()};
  QStringList words_;

  QTimer reload_timer_;
  std::chrono::milliseconds reload_interval_{200};
  QElapsedTimer since_reload_;
  bool reload_pending_ = false;
  // Set by the first load asked for (a selecting filter or a search): a
  // search model shows nothing, and follows new alerts, only once searched.
  bool selected_ = false;
  int search_scan_limit_ = SEARCH_SCAN_LIMIT;
  bool search_by_word_index_ = false;
  // Words outside ASCII: the index folds more letters than LIKE does, so
  // what it finds is checked again by LIKE.
  bool recheck_words_ = false;
  // Pages of a filter holding a good share of the store are read in time
  // order, stopping after a page; a filter of a small share (a quiet device
  // beside busy ones) is read through its own index and sorted, so a page
  // does not walk the other devices' alerts.
  bool pages_in_time_order_ = true;
  QStringList pending_serials_;  // in the order they came
  QHash<QString, int> pending_counts_;
  QList<QMetaObject::Connection> sync_connections_;
};

}  // namespace corvexa::dashboards
