#pragma once
// The rows of a dashboard's device status table ("Device", "Ssh", "Api
// sync", "Mqtt sync"): one per configured serial, drawn as the device and
// synchronisation pictures. The display role carries the state's text (for
// tooltips and sorting), the decoration role the picture.
// Event-loop thread only.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include "dashboards/alerts/overall_status.h"
#include "shell/app_services.h"

namespace corvexa::dashboards {

// The status of each serial, in the given order: the best connected
// connection of the serial, else the connection record of the registry's
// device with that serial (none when neither exists); the sync states the
// synchroniser holds for it (UNKNOWN when it holds none).
QList<DeviceStatusRow> collect_device_status_rows(const QStringList& serials,
                                                  const shell::AppServices& services,
                                                  const QList<SyncDeviceState>& sync_states);

class DeviceStatusModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { DEVICE = 0, SSH, API_SYNC, MQTT_SYNC, COLUMN_COUNT };

  using QAbstractTableModel::QAbstractTableModel;

  void set_rows(QList<DeviceStatusRow> rows);
  const QList<DeviceStatusRow>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

private:
  QList<DeviceStatusRow> rows_;
};

}  // namespace corvexa::dashboards
