#pragma once
// The one place that knows which devices the open dashboards follow: one sync
// record and one event-bus listener per device serial, reference-counted by
// the dashboards following it; pulls every five minutes and whenever a
// followed device connects, live alerts stored as they arrive, attachment
// downloads on request, all through the alerts store on a pool of its own.
//
// Threads: event-loop thread (registration, the timer, the connection
// manager's and the listeners' notifications); jobs run on its pool. The
// device lock guards the device table and its reference sets, the listener
// lock the listener table; they are never held together. sync_states_changed
// comes from the event-loop thread (push states) and from a pool thread at
// the end of a pull: receivers on the event loop get the latter queued.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <chrono>

#include "dashboards/store/sync_status.h"
#include "dashboards/sync/job_starter.h"
#include "dashboards/sync/sync_device_table.h"
#include "dashboards/sync/sync_listener_table.h"

namespace corvexa::conn {
class SecuredConnectionManager;
}
namespace corvexa::api {
class GenericAsyncComunicator;
}

namespace corvexa::dashboards {

class AlertsDataSync;
class AlertsModel;

enum class SharedDataType { UNKNOWN = 0, ALERTS = 1, RECO = 2 };

struct SharedDataSyncOptions {
  conn::SecuredConnectionManager* cman = nullptr;
  api::GenericAsyncComunicator* api = nullptr;  // the guest communicator
  // The settings folder's "dashboards"; the store lies in its "alerts"
  // folder, the media cache in "alerts_media_cache".
  QString dashboards_folder;
  std::chrono::milliseconds sync_period{300000};  // SYNC_TIMEOUT_MILLIS
  std::chrono::milliseconds retry_wait{200};      // RETRY_TIMEOUT_MILLIS
  int max_tries = 3000;                           // MAX_TRY_TO_EXECUTE
  int pool_threads = 0;                           // 0: one per processor core
};

class SharedDataSync : public QObject {
  Q_OBJECT

public:
  explicit SharedDataSync(SharedDataSyncOptions options, QObject* parent = nullptr);
  ~SharedDataSync() override;

  // Registers the dashboard (instance id) for those serials; nothing for an
  // empty set or id.
  void add_sync_devices(SharedDataType type, const QString& instance_id,
                        const QSet<QString>& serials);
  // Unregisters the dashboard from every serial.
  void remove_sync_devices(SharedDataType type, const QString& instance_id);
  // The states of the devices the dashboard follows, by serial.
  QList<SyncDeviceState> get_sync_devices_status(SharedDataType type,
                                                 const QString& instance_id) const;
  // A new model on the alerts store for ALERTS; none otherwise.
  AlertsModel* get_model(SharedDataType type, const QString& view_id, QObject* parent = nullptr);
  // Starts a download job for one record's attachments.
  void sync_remote_alert_attachments(double created_timestamp, const QString& serial);
  // Requests a pull of the registered devices (all of them when empty).
  void request_sync(const QSet<QString>& serials = {});

  AlertsDataSync* alerts() const;

  // Disconnects every listener, stops the timer, closes the store (waiting
  // for running pulls).
  void close();

Q_SIGNALS:
  // A followed device's pull or push state may have changed.
  void sync_states_changed();

private:
  void on_connection_status_changed(const QString& connection_id);
  void on_listener_message(const QString& serial, const QString& topic, const QJsonObject& payload);
  void set_push_status(const QString& serial, SyncStatus status);
  // Connects the serial's listener to its best connection's MQTT port, or
  // disconnects it when the serial has no connected connection.
  void follow_connection_of(const QString& serial);
  void on_period();
  void pull(const QSet<QString>& serials);

  SharedDataSyncOptions options_;
  QThreadPool pool_;
  AlertsDataSync* alerts_ = nullptr;  // child
  SyncDeviceTable devices_;
  SyncListenerTable listeners_;
  JobStarter jobs_;
  QTimer period_;
  QPointer<conn::SecuredConnectionManager> cman_watch_;
  // Which serial each connected connection reported: a record that went
  // down has lost what the device said about itself.
  QHash<QString, QString> serial_of_connection_;
  bool closed_ = false;
};

}  // namespace corvexa::dashboards
