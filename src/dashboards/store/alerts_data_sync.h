#pragma once
// The local alerts store: alerts.db (SQLite, WAL) in the alerts dashboards
// folder, filled by pulls of the records a connected device keeps and by the
// single records that arrive live on its event bus; attachments downloaded
// into the media cache on request; table models for the dashboard views.
//
// Threads: made, closed and asked for models on the event-loop thread. The
// three synchronize_* calls block and run on the shared data synchroniser's
// pool threads, several at a time; each opens a database connection of its
// own ("alerts_" + the thread's id) and closes it before it returns. Every
// write runs under one process-wide write lock in one transaction.
// rows_added and record_changed are emitted on those pool threads: connect
// them queued (models do). Live records are queued under live_lock_; the call
// that finds no drain running stores the queue in batches (one rows_added
// per device and batch), the others return at once. closing_ and running_
// (pulls, live stores and downloads under way) are guarded by state_lock_.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <mutex>
#include <optional>

#include "dashboards/store/alerts_database.h"
#include "dashboards/store/sync_status.h"

namespace corvexa::conn {
class SecuredConnectionManager;
}
namespace corvexa::api {
class GenericAsyncComunicator;
}

namespace corvexa::dashboards {

class AlertsModel;

struct AlertsDataSyncOptions {
  // The alerts dashboards folder (alerts.db lies in it) and the media cache
  // folder; both are created when missing.
  QString folder;
  QString media_cache_folder;
  // Connections by serial number, their ids and names; none: every pull and
  // live store logs "There is no connection manager !" and does nothing.
  conn::SecuredConnectionManager* cman = nullptr;
  // getCon of the guest API through the device's tunnel.
  api::GenericAsyncComunicator* api = nullptr;
  // Pacing of a pull: rows_added after every notify_every insertions, then
  // this pause, so that views refresh between batches.
  int notify_every = 32;  // NOTIFY_ABOUT_SYNC_EVERY
  std::chrono::milliseconds notify_pause{50};
  // A busy database: wait, then try again, at most this many more times.
  std::chrono::milliseconds busy_retry_wait{100};
  int busy_retries = 20;
  // close(): how long each wait for running work is, and how many.
  std::chrono::milliseconds close_wait{1000};
  int close_waits = 21;
};

class AlertsDataSync : public QObject {
  Q_OBJECT

public:
  static constexpr int NOTIFY_ABOUT_SYNC_EVERY = 32;
  // Rows per write transaction of a pull: a commit per 32 rows wrote the
  // same index pages again each time, at a third of the rate; 512 rows hold
  // the write lock for about 25 ms, so a mark set meanwhile waits no longer.
  static constexpr int PULL_TRANSACTION = 512;

  // Creates the folders and initialises the database (schema, indexes). A
  // database that cannot be opened or read as one is moved aside as
  // "alerts.db.corrupt-<yyyyMMdd-hhmmss>" and replaced by a new one, and
  // store_problem tells what happened.
  explicit AlertsDataSync(AlertsDataSyncOptions options, QObject* parent = nullptr);
  ~AlertsDataSync() override;

  QString database_path() const;
  QString media_cache_folder() const;

  // Pool threads (blocking). Pulls the records each device kept since the
  // newest one stored and sets the devices' pull states.
  void synchronize_remote_alerts(const QList<SyncDevicePtr>& devices);
  // Pool threads (blocking). Stores one record received on the device's
  // event bus under the connection's name.
  void synchronize_received_alert(const QString& serial, const QJsonObject& record);
  // Pool threads (blocking). Stores the records of one pull answer in
  // transactions of PULL_TRANSACTION rows; after each, rows_added for every
  // notify_every rows it added, each followed by notify_pause.
  void store_pulled(const QString& serial, const QString& device_name, const QJsonArray& items);
  // Pool threads (blocking). Brings the word index up to the newest row
  // (pulls and live stores call it after their writes).
  void index_words();
  // Pool threads (blocking). Downloads the attachments of one stored record.
  void synchronize_remote_alert_attachments(double created_timestamp, const QString& serial);

  // Event-loop thread. A new model on a connection of its own, parented to
  // `parent`; the dashboard closes it (close_model) before it goes.
  AlertsModel* get_model(const QString& view_id, QObject* parent = nullptr);

  // "pipelines/+/alert/#", "streams/+/alert/#", "statistics/+/alert/#".
  static QStringList mqtt_topics();
  // At least three "/"-separated levels, the third "alert" in any case.
  static bool is_my_mqtt_topic(const QString& topic);

  // Stops further work and waits for running pulls, live stores and downloads (one
  // close_wait at a time, at most close_waits times).
  void close();
  bool is_closing() const;

  // Closes a named database connection and removes it from the driver's
  // registry.
  static void close_connection(const QString& connection_name);

Q_SIGNALS:
  // After a pull batch or live alerts; count may be 0.
  void rows_added(const QString& serial, int count);
  // After every successful update of a record.
  void record_changed(double created_timestamp, const QString& serial);
  // The database had to be replaced (or could not be opened at all): a text
  // for the user naming the file and what was done. Found by the
  // constructor, emitted queued, so a receiver connected right after it
  // gets it.
  void store_problem(const QString& text);

private:
  // Counts one running pull or live store for close(); false (nothing
  // counted) once closing has begun.
  bool begin_work();
  void end_work();
  void initialise_database();
  // Per-thread connection "alerts_" + the thread's id, closed on scope exit.
  class ThreadConnection;

  void pull_device(QSqlDatabase& db, SyncDevice& device);
  void insert_pulled(QSqlDatabase& db, const QString& serial, const QString& device_name,
                     const QJsonArray& items);
  void index_words(QSqlDatabase& db);
  void drain_live_queue();
  void download_attachments(QSqlDatabase& db, QSqlRecord record);

  const AlertsDataSyncOptions options_;
  const QString database_path_;

  mutable std::mutex state_lock_;
  bool closing_ = false;  // guarded by state_lock_
  int running_ = 0;       // guarded by state_lock_

  // Live records waiting to be stored; the caller that finds no drain running
  // becomes the drainer and stores them in batches.
  std::mutex live_lock_;
  QList<AlertRow> live_queue_;  // guarded by live_lock_
  bool draining_ = false;       // guarded by live_lock_
};

}  // namespace corvexa::dashboards
