/*
 * Fills a local SQLite store of alerts and keeps views informed through queued signals. Pulls ask
 * a connected device for records newer than the newest one stored, insert them in large
 * transactions and then extend the word index; live records pass through a shared queue that one
 * caller drains for the others. Attachments are fetched later, per stored record, into the media
 * cache. Work entering from outside is counted by begin_work() and end_work(), so that close() can
 * refuse new work and wait for what is running. Each such job opens one ThreadConnection and hands
 * its database down to the helpers.
 */
#include "dashboards/store/alerts_data_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include "api/authenticated_conn.h"
#include "api/generic_async_comunicator.h"
#include "conn/secured_connection_manager.h"
#include "dashboards/dashboards_logging.h"
#include "dashboards/registry/dashboards_local_dir.h"
#include "dashboards/store/alert_attachment_status.h"
#include "dashboards/store/alert_row_builder.h"
#include "dashboards/store/alerts_model.h"
#include "dashboards/store/attachment_file.h"

namespace corvexa::dashboards {
namespace {

const QString ALERTS_PATH = QStringLiteral("/api/shared_data/list/alerts");
// Live records stored per transaction by one drain: small enough that a mark
// set on the event-loop thread never waits long for the write lock.
constexpr qsizetype LIVE_BATCH = 64;

// The pull asks for records after this; a stored value keeps its one decimal.
QString timestamp_text(double newest) {
  // The explicit 'f' format matters: the default one keeps six significant digits and would turn
  // 1712345678.5 into 1.71235e+09. With it that value is sent as "1712345678.5". Zero is what
  // newest_timestamp() yields for a device without rows, and it goes out as a bare "0".
  return newest == 0 ? QStringLiteral("0") : QString::number(newest, 'f', 1);
}

// A serial names a folder of the media cache, so it may not climb out of it.
bool is_safe_serial(const QString& serial) {
  // The pattern lets "AB-12.3" through and refuses "a/b" or a serial of 129 characters. A single
  // or double dot also fits the pattern but means a folder above or the cache itself, hence the
  // two extra comparisons.
  static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_.-]{1,128}$"));
  return allowed.match(serial).hasMatch() && serial != "." && serial != "..";
}

}  // namespace

// Ties a database connection to a scope on the current thread, because Qt allows a connection to
// be used only on the thread that created it. The name depends on the thread alone, so a second
// instance alive on the same thread would take the first one's name. That is why the inner helpers
// receive a QSqlDatabase instead of opening their own.
class AlertsDataSync::ThreadConnection {
public:
  // When open() throws, this destructor does not run; open() has already removed the connection
  // name by then, so nothing stays registered.
  explicit ThreadConnection(const QString& path)
      : name_(QStringLiteral("alerts_%1").arg(quintptr(QThread::currentThreadId()))),
        db_(AlertsDatabase::open(path, name_)) {}
  ~ThreadConnection() {
    // The handle is dropped first because Qt complains about removing a connection that a
    // QSqlDatabase object still refers to.
    db_ = QSqlDatabase();
    AlertsDatabase::close_connection(name_);
  }
  QSqlDatabase& db() { return db_; }

private:
  // Declared before db_, since members are initialised in declaration order and opening db_ needs
  // the name.
  const QString name_;
  QSqlDatabase db_;
};

// The path is built from options_, not from the parameter, which has been moved from by then; this
// relies on options_ being declared before database_path_. The folders come before the database
// because SQLite creates a missing file but not a missing folder.
AlertsDataSync::AlertsDataSync(AlertsDataSyncOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      database_path_(options_.folder + '/' + QString::fromLatin1(AlertsDatabase::FILE_NAME)) {
  QDir().mkpath(options_.folder);
  QDir().mkpath(options_.media_cache_folder);
  initialise_database();
}

AlertsDataSync::~AlertsDataSync() {
  if (!is_closing()) close();
}

QString AlertsDataSync::database_path() const { return database_path_; }
QString AlertsDataSync::media_cache_folder() const { return options_.media_cache_folder; }

// Tries to open or create the store and falls back once. Only a file reported as corrupt is moved
// aside and replaced; after other errors, such as a folder without write permission, the file
// stays where it is, since its content may be intact. Success returns early without a signal.
void AlertsDataSync::initialise_database() {
  bool corrupt = false;
  QString problem = AlertsDatabase::initialise(database_path_, &corrupt);
  if (problem.isEmpty()) return;
  qCWarning(LOG_DASHBOARDS).noquote() << problem;
  QString text;
  if (corrupt) {
    const QString aside = database_path_ + QStringLiteral(".corrupt-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // The journal files belong to the damaged file; a new store must not
    // pick them up.
    const bool moved = QFile::rename(database_path_, aside);
    for (const char* suffix : {"-wal", "-shm"}) {
      if (QFile::exists(database_path_ + suffix))
        QFile::rename(database_path_ + suffix, aside + suffix);
    }
    if (moved) {
      // This second attempt overwrites the problem text of the first, so the check below tells
      // whether the replacement store works.
      problem = AlertsDatabase::initialise(database_path_, &corrupt);
      text = QStringLiteral(
                 "The alerts database %1 could not be read and was moved aside as %2; "
                 "a new one was started.")
                 .arg(database_path_, aside);
      if (!problem.isEmpty()) text += QStringLiteral(" The new one failed too: ") + problem;
    } else {
      text = QStringLiteral(
                 "The alerts database %1 could not be read and could not be moved "
                 "aside; alerts are not stored.")
                 .arg(database_path_);
    }
  } else {
    text = QStringLiteral("The alerts database %1 could not be opened: %2")
               .arg(database_path_, problem);
  }
  qCWarning(LOG_DASHBOARDS).noquote() << text;
  // Queued: whoever made this object connects to it after the constructor.
  QMetaObject::invokeMethod(
      this, [this, text] { Q_EMIT store_problem(text); }, Qt::QueuedConnection);
}

// The test and the increment share one lock, so once close() has set closing_ the count can only
// fall. Without that, work could slip in after close() had seen zero. A true result must be paired
// with exactly one end_work(); after false, end_work() must not be called.
bool AlertsDataSync::begin_work() {
  std::lock_guard lock(state_lock_);
  if (closing_) return false;
  ++running_;
  return true;
}

void AlertsDataSync::end_work() {
  std::lock_guard lock(state_lock_);
  --running_;
}

bool AlertsDataSync::is_closing() const {
  std::lock_guard lock(state_lock_);
  return closing_;
}

// Raises the flag that the pull, indexing and download loops check, then polls the counter. With
// the defaults it sleeps at most 21 times for 1000 ms, about 21 seconds, and then returns with a
// warning even if work is still counted. It must not be called from inside counted work, which
// would wait for itself until that limit.
void AlertsDataSync::close() {
  qCInfo(LOG_DASHBOARDS) << "Closing alerts data sync";
  {
    std::lock_guard lock(state_lock_);
    closing_ = true;
  }
  for (int wait = 1;; ++wait) {
    {
      // The lock is held only for the look at the counter; keeping it through the sleep would
      // block end_work(), and the count could not drop.
      std::lock_guard lock(state_lock_);
      if (running_ <= 0) return;
    }
    if (wait > options_.close_waits) {
      qCWarning(LOG_DASHBOARDS).noquote()
          << QStringLiteral("Finishing on retry timeout %1").arg(options_.close_waits);
      return;
    }
    QThread::msleep(qulonglong(options_.close_wait.count()));
    qCInfo(LOG_DASHBOARDS) << "Waiting for consolidation finish";
  }
}

void AlertsDataSync::close_connection(const QString& connection_name) {
  AlertsDatabase::close_connection(connection_name);
}

QStringList AlertsDataSync::mqtt_topics() {
  return {QStringLiteral("pipelines/+/alert/#"), QStringLiteral("streams/+/alert/#"),
          QStringLiteral("statistics/+/alert/#")};
}

// Only the depth and the third level are tested, not the first: "pipelines/7/alert/x" and
// "other/7/ALERT" both match, while "pipelines/alert" has too few levels.
bool AlertsDataSync::is_my_mqtt_topic(const QString& topic) {
  const QStringList levels = topic.split('/');
  return levels.size() >= 3 &&
         levels.at(2).compare(QLatin1String("alert"), Qt::CaseInsensitive) == 0;
}

AlertsModel* AlertsDataSync::get_model(const QString& view_id, QObject* parent) {
  return new AlertsModel(this, database_path_, view_id, parent);
}

// --- pulls -----------------------------------------------------------------

void AlertsDataSync::synchronize_remote_alerts(const QList<SyncDevicePtr>& devices) {
  if (!options_.cman) {
    qCWarning(LOG_DASHBOARDS) << "There is no connection manager !";
    return;
  }
  if (!begin_work()) return;
  try {
    // One connection serves all devices of the call. Failing to open it ends the whole call,
    // whereas pull_device() handles database and request errors itself, so one device's failure
    // does not keep the next from being pulled.
    ThreadConnection connection(database_path_);
    for (const SyncDevicePtr& device : devices) {
      if (is_closing()) break;
      if (device) pull_device(connection.db(), *device);
    }
  } catch (const std::exception& error) {
    qCWarning(LOG_DASHBOARDS).noquote() << error.what();
  }
  end_work();
}

// Runs one device's pull from start to end: check the connection, find the newest stored
// timestamp, request what is newer, parse, insert, index. A missing or unconnected device counts
// as a connection problem, an unusable answer or database error as a data problem. OK means that
// the answer was read and gone through; records the row builder refuses are merely logged.
void AlertsDataSync::pull_device(QSqlDatabase& db, SyncDevice& device) {
  const QString& serial = device.device_serial;
  if (serial.isEmpty()) {
    qCWarning(LOG_DASHBOARDS) << "Device has no serial number ?";
    device.sync_pull_status = SyncStatus::CONNECTION_PROBLEM;
    return;
  }
  const auto connection = options_.cman->get_connection_by_serial(serial);
  if (!connection || connection->connection_status != conn::ConnectionStatus::CONNECTED) {
    device.sync_pull_status = SyncStatus::CONNECTION_PROBLEM;
    return;
  }
  double newest = 0;
  try {
    newest = AlertsDatabase::newest_timestamp(db, serial);
  } catch (const DatabaseError& error) {
    qCWarning(LOG_DASHBOARDS).noquote() << QStringLiteral("SQL problem: ") + error.what();
    device.sync_pull_status = SyncStatus::DATA_PROBLEM;
    return;
  }
  const auto id = options_.cman->get_id_for_connection(*connection);
  if (!id) {
    qCWarning(LOG_DASHBOARDS) << "Connection not found in connection manager";
    return;
  }
  try {
    // Without an api object this yields null, and the throw below leads it into the same handler
    // as a failed request.
    const auto http =
        options_.api ? options_.api->getCon(QJsonObject{{"id", *id}}, api::GUEST_API_PORT, false)
                     : nullptr;
    if (!http) throw api::ApiError(QStringLiteral("no HTTP connection to %1").arg(serial));
    const api::ApiResponse response =
        http->get_request(ALERTS_PATH, {{"read", 1}, {"timestamp", timestamp_text(newest)}});
    if (response.status != 200) {
      qCWarning(LOG_DASHBOARDS).noquote() << QStringLiteral("Pull of %1: %2 %3 %4")
                                                 .arg(serial)
                                                 .arg(response.status)
                                                 .arg(QString::fromUtf8(response.reason),
                                                      QString::fromUtf8(response.body.left(500)));
      device.sync_pull_status = SyncStatus::DATA_PROBLEM;
      return;
    }
    const QJsonDocument document = api::parse_json(response, QStringLiteral("Alerts of ") + serial);
    // A document that is not an object gives an empty object here, so a wrong top level, a missing
    // "_items" and one of another type all end in the throw below. An empty array is a valid
    // answer: nothing new.
    const QJsonValue items = document.object().value(QLatin1String("_items"));
    if (!items.isArray())
      throw api::BadAnswerError(QStringLiteral("Alerts of %1: no _items").arg(serial));
    insert_pulled(db, serial, connection->connection_name.value_or(QString()), items.toArray());
    device.sync_pull_status = SyncStatus::OK;
    index_words(db);
  } catch (const std::exception& error) {
    qCWarning(LOG_DASHBOARDS).noquote()
        << QStringLiteral("Pull of %1 failed: %2").arg(serial, error.what());
    device.sync_pull_status = SyncStatus::DATA_PROBLEM;
  }
}

// Takes the same insert path as a pull but needs no connection manager and does not extend the
// word index; that is left to a separate index_words() call.
void AlertsDataSync::store_pulled(const QString& serial, const QString& device_name,
                                  const QJsonArray& items) {
  if (!begin_work()) return;
  const auto finish = qScopeGuard([this] { end_work(); });
  try {
    ThreadConnection connection(database_path_);
    insert_pulled(connection.db(), serial, device_name, items);
  } catch (const std::exception& error) {
    qCWarning(LOG_DASHBOARDS).noquote() << error.what();
  }
}

void AlertsDataSync::insert_pulled(QSqlDatabase& db, const QString& serial,
                                   const QString& device_name, const QJsonArray& items) {
  // At least 1, because with 0 the notification loop below would never bring pending under the
  // limit and would not end.
  const int every = std::max(1, options_.notify_every);
  // With the defaults a batch gets up to 21 attempts with 20 pauses of 100 ms between them. The
  // write lock is released after each attempt, so other writers can go ahead during a pause.
  const BusyRetry retry{options_.busy_retry_wait, options_.busy_retries};
  // Taken once, so that all records of one answer are built with the same time.
  const QDateTime now = QDateTime::currentDateTime();
  int pending = 0;  // inserted since the last notification
  QList<AlertRow> batch;
  qsizetype next = 0;
  while (next < items.size() && !is_closing()) {
    batch.clear();
    while (next < items.size() && batch.size() < PULL_TRANSACTION) {
      // The index moves on before the record is judged, so a refused record is passed over rather
      // than tried again; this is also why the log message names next - 1.
      const QJsonValue item = items.at(next++);
      QString problem = QStringLiteral("not an object");
      auto row = item.isObject()
                     ? AlertRowBuilder::build(serial, device_name, item.toObject(), now, &problem)
                     : std::nullopt;
      if (row) {
        batch.append(std::move(*row));
      } else {
        qCWarning(LOG_DASHBOARDS).noquote() << QStringLiteral("Alert record %1 of %2 skipped: %3")
                                                   .arg(next - 1)
                                                   .arg(serial, problem);
      }
    }
    const InsertOutcome outcome = AlertsDatabase::insert_rows(db, batch, retry);
    if (outcome.failed) {
      qCWarning(LOG_DASHBOARDS).noquote()
          << QStringLiteral("Alerts of %1 not stored: %2").arg(serial, outcome.error);
    }
    // The views hear of the committed rows `every` at a time, with time to
    // refresh between, as when each batch was its own transaction.
    pending += outcome.inserted;
    // Rows left over carry into the next transaction. With 70 new rows and a step of 32, views get
    // 32 and 32 here and the last 6 from the signal after the loop. The pauses fall outside the
    // transaction, so the write lock is free meanwhile. Once closing starts, what is pending goes
    // out in that final signal without further pauses.
    while (pending >= every && !is_closing()) {
      Q_EMIT rows_added(serial, every);
      pending -= every;
      QThread::msleep(qulonglong(options_.notify_pause.count()));
    }
  }
  // Sent even when pending is 0, so a pull that brought nothing new still announces its end.
  Q_EMIT rows_added(serial, pending);
}

void AlertsDataSync::index_words() {
  if (!begin_work()) return;
  const auto finish = qScopeGuard([this] { end_work(); });
  try {
    ThreadConnection connection(database_path_);
    index_words(connection.db());
  } catch (const std::exception& error) {
    qCWarning(LOG_DASHBOARDS).noquote() << error.what();
  }
}

void AlertsDataSync::index_words(QSqlDatabase& db) {
  // A transaction at a time, so marks and live alerts get the lock between.
  while (!is_closing() && AlertsDatabase::index_words(db) > 0) {
  }
}

// --- live alerts -------------------------------------------------------------

void AlertsDataSync::synchronize_received_alert(const QString& serial, const QJsonObject& record) {
  if (!options_.cman) {
    qCWarning(LOG_DASHBOARDS) << "There is no connection manager !";
    return;
  }
  if (!begin_work()) return;
  // A guard rather than a call at the end, since this method has several early returns and each
  // must lower the count.
  const auto finish = qScopeGuard([this] { end_work(); });
  if (serial.isEmpty()) {
    qCWarning(LOG_DASHBOARDS) << "No serial number ?";
    // A count of 0 tells listeners that the alert was dealt with although nothing was stored; the
    // other rejections below do the same.
    Q_EMIT rows_added(serial, 0);
    return;
  }
  const auto connection = options_.cman->get_connection_by_serial(serial);
  // Being known is enough here, with no check for CONNECTED as in a pull, because only the
  // connection's name is needed.
  if (!connection) {
    Q_EMIT rows_added(serial, 0);
    return;
  }
  QString problem;
  auto row = AlertRowBuilder::build(serial, connection->connection_name.value_or(QString()), record,
                                    QDateTime::currentDateTime(), &problem);
  if (!row) {
    qCWarning(LOG_DASHBOARDS).noquote()
        << QStringLiteral("Live alert of %1 skipped: %2").arg(serial, problem);
    Q_EMIT rows_added(serial, 0);
    return;
  }
  {
    // Appending and testing draining_ form one step under the lock. Either a running drain still
    // sees the new record, or this caller becomes the drainer; a record cannot be left in the
    // queue with nobody to store it.
    std::lock_guard lock(live_lock_);
    live_queue_.append(std::move(*row));
    if (draining_) return;
    draining_ = true;
  }
  drain_live_queue();
}

// Empties the queue batch by batch for all callers. It runs within the drainer's counted work, so
// close() waits for records whose own callers have already returned. There is no check for closing
// here: begin_work() admits no new callers by then, so the queue runs dry by itself.
void AlertsDataSync::drain_live_queue() {
  const BusyRetry retry{options_.busy_retry_wait, options_.busy_retries};
  // Opened with the first batch and reused for the rest. If opening throws, that batch is logged
  // as not stored and the next one tries to open again.
  std::optional<ThreadConnection> connection;
  for (;;) {
    QList<AlertRow> batch;
    {
      std::lock_guard lock(live_lock_);
      if (live_queue_.isEmpty()) {
        // Cleared under the same lock that found the queue empty. Were the lock released in
        // between, a caller could append, see a drain running and return, leaving its record
        // behind.
        draining_ = false;
        break;
      }
      // 150 waiting records leave in batches of 64, 64 and 22. The lock is released before the
      // database is touched, so arriving alerts can queue up while a batch is written.
      const qsizetype take = std::min(LIVE_BATCH, live_queue_.size());
      batch = live_queue_.first(take);
      live_queue_.remove(0, take);
    }
    InsertOutcome outcome;
    try {
      if (!connection) connection.emplace(database_path_);
      outcome = AlertsDatabase::insert_rows(connection->db(), batch, retry);
    } catch (const std::exception& error) {
      outcome.failed = true;
      outcome.error = QString::fromUtf8(error.what());
    }
    if (outcome.failed) {
      qCWarning(LOG_DASHBOARDS).noquote()
          << QStringLiteral("%1 live alerts not stored: %2").arg(batch.size()).arg(outcome.error);
    }
    // One notification per device and batch, in the order devices came.
    QStringList serials;
    // For a batch from devices A, B, A where B's alert is a duplicate, this gives A 2 and B 0, and
    // both are announced. After a failed batch row_inserted is shorter than the batch or empty,
    // hence the bounds check, and the missing rows count as 0.
    QHash<QString, int> added;
    for (qsizetype i = 0; i < batch.size(); ++i) {
      const QString& serial = batch[i].serial_number;
      if (!added.contains(serial)) serials.append(serial);
      added[serial] += i < outcome.row_inserted.size() && outcome.row_inserted[i] ? 1 : 0;
    }
    for (const QString& serial : serials) Q_EMIT rows_added(serial, added.value(serial));
  }
  // Alerts arriving meanwhile start a drain of their own.
  if (connection) index_words(connection->db());
}

// --- attachments -------------------------------------------------------------

void AlertsDataSync::synchronize_remote_alert_attachments(double created_timestamp,
                                                          const QString& serial) {
  // Counted like pulls, so close() does not let the store go under a download.
  if (!begin_work()) return;
  const auto finish = qScopeGuard([this] { end_work(); });
  try {
    ThreadConnection connection(database_path_);
    const auto record = AlertsDatabase::read_record(connection.db(), created_timestamp, serial);
    if (!record) return;
    // Only NONE is turned away; a record that is already LOADED or in ERROR is downloaded again on
    // request.
    if (record->value(QStringLiteral("attachments_status")).toInt() ==
        int(AlertAttachmentStatus::NONE))
      return;
    download_attachments(connection.db(), *record);
  } catch (const std::exception& error) {
    qCWarning(LOG_DASHBOARDS).noquote()
        << QStringLiteral("Attachments of %1 at %2: %3")
               .arg(serial, QString::number(created_timestamp, 'f', 1), error.what());
  }
}

// Works on its own copy of the record, which store() writes back at each change of status. The
// attachments succeed or fail together: the first problem ends the download, and LOADED is set
// only after the last file.
void AlertsDataSync::download_attachments(QSqlDatabase& db, QSqlRecord record) {
  const double created_timestamp = record.value(QStringLiteral("created_timestamp")).toDouble();
  const QString serial = record.value(QStringLiteral("serial_number")).toString();
  // The signal follows the write, so a view that reads the row on hearing it finds the new status.
  // If the update throws, no signal is sent and the caller logs the error.
  const auto store = [&](AlertAttachmentStatus status) {
    record.setValue(QStringLiteral("attachments_status"), int(status));
    AlertsDatabase::update_record(db, record);
    Q_EMIT record_changed(created_timestamp, serial);
  };
  // Set before any check, so views show the download at once. A return added below must go through
  // problem() or a closing store(), or the row would keep this status.
  store(AlertAttachmentStatus::DOWNLOADING);

  QStringList local_files;
  // Returns void, so callers can write "return problem(...)" to log, clean up, mark the error and
  // leave in one step. If the third of three files fails, the two finished before it are removed
  // as well.
  const auto problem = [&](const QString& why) {
    qCWarning(LOG_DASHBOARDS).noquote()
        << QStringLiteral("Attachments of %1 at %2 not loaded: %3")
               .arg(serial, QString::number(created_timestamp, 'f', 1), why);
    for (const QString& file : local_files) QFile::remove(file);
    store(AlertAttachmentStatus::ERROR);
  };

  // Text that is not valid JSON gives an empty array as well, so it is reported as no attachments
  // listed.
  const QJsonArray remote_paths =
      QJsonDocument::fromJson(record.value(QStringLiteral("attachments")).toString().toUtf8())
          .array();
  if (remote_paths.isEmpty()) return problem(QStringLiteral("no attachments listed"));
  if (!is_safe_serial(serial)) return problem(QStringLiteral("serial number unfit for a folder"));
  const auto connection =
      options_.cman ? options_.cman->get_connection_by_serial(serial) : std::nullopt;
  if (!connection || connection->connection_status != conn::ConnectionStatus::CONNECTED)
    return problem(QStringLiteral("device not connected"));
  const auto id = options_.cman->get_id_for_connection(*connection);
  if (!id) return problem(QStringLiteral("Connection not found in connection manager"));
  const auto http = options_.api
                        ? options_.api->getCon(QJsonObject{{"id", *id}}, api::GUEST_API_PORT, false)
                        : nullptr;
  if (!http) return problem(QStringLiteral("no HTTP connection"));

  qint64 total = 0;
  for (const QJsonValue& value : remote_paths) {
    const QString remote = value.toString();
    const auto request_path = attachment_request_path(remote);
    if (!request_path) return problem(QStringLiteral("refused attachment path \"%1\"").arg(remote));
    const QString local =
        LocalConfigDir::media_cache_file(options_.media_cache_folder, serial, remote, true);
    // Listed before the transfer starts, so that problem() also covers the file that is being
    // written.
    local_files.append(local);
    AttachmentFile file(local);
    api::ApiResponse response;
    try {
      // The sink reports false when a write fails or closing has begun, so that a long download
      // need not run to its end while close() waits.
      response = http->get_to_sink(*request_path, {}, [&](QByteArrayView chunk) {
        return file.append(chunk) && !is_closing();
      });
    } catch (const std::exception& error) {
      // The file's own error comes first, because a failed write is the cause and the exception
      // from the request only its consequence.
      return problem(file.error().isEmpty() ? QString::fromUtf8(error.what()) : file.error());
    }
    if (response.status != 200) {
      return problem(QStringLiteral("%1: %2 %3")
                         .arg(*request_path)
                         .arg(response.status)
                         .arg(QString::fromUtf8(response.reason)));
    }
    if (!file.finish()) return problem(file.error());
    total += file.size();
  }
  // Filled in only once all files are complete. Two files of sizes 1000 and 500 give a JSON array
  // of two local paths and a processed size of 1500, written together with the LOADED status.
  record.setValue(
      QStringLiteral("attachments_processed"),
      QString::fromUtf8(
          QJsonDocument(QJsonArray::fromStringList(local_files)).toJson(QJsonDocument::Compact)));
  record.setValue(QStringLiteral("attachments_processed_size"), total);
  store(AlertAttachmentStatus::LOADED);
}

}  // namespace corvexa::dashboards
