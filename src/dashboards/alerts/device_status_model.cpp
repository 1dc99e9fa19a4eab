/*
 * Gathers what is known about each followed serial into rows and presents those rows to a Qt view.
 * Collecting asks the connection manager first, falls back to the device registry, and then adds
 * the synchronisation states. The model holds only the finished rows and never looks anything up
 * itself, so a change of state shows only after new rows are collected and passed to set_rows().
 */
#include "dashboards/alerts/device_status_model.h"

#include "conn/secured_connection_manager.h"
#include "core/device_registry.h"
#include "dashboards/dashboards_logging.h"
#include "devices/device_icons.h"
#include "widgets/stylable.h"

namespace corvexa::dashboards {

namespace {

// A device that is not connected is not found by its serial in the
// connection manager (which only answers connected records), so its state
// and name come from the registry's record of that serial.
void fill_from_registry(DeviceStatusRow& row, const shell::AppServices& services) {
  if (!services.registry) return;
  QList<DeviceRecord> devices;
  try {
    devices = services.registry->devices();
  } catch (const std::exception& error) {
    // The row stays as row_for() prepared it, named by its serial and without a connection, so the
    // device still appears in the table.
    qCWarning(LOG_DASHBOARDS).noquote() << "Device registry not readable:" << error.what();
    return;
  }
  for (const DeviceRecord& device : devices) {
    // The registry's serial is trimmed before comparing, so the configured one must already be
    // trimmed. The first matching device decides and ends the search.
    if (device.serial_number().trimmed() != row.serial) continue;
    row.name = device.name();
    if (services.cman) {
      if (const auto connection = services.cman->get_connection(device.id(), false)) {
        row.connection = connection->connection_status;
        if (connection->connection_name) row.name = *connection->connection_name;
      }
    }
    return;
  }
}

// The name improves as more is found: the serial to begin with, then the registry's device name,
// and the connection's own name over both. Both services may be null.
DeviceStatusRow row_for(const QString& serial, const shell::AppServices& services) {
  DeviceStatusRow row;
  row.serial = serial;
  row.name = serial;
  if (services.cman) {
    if (const auto connection = services.cman->get_connection_by_serial(serial)) {
      row.connection = connection->connection_status;
      if (connection->connection_name) row.name = *connection->connection_name;
      return row;
    }
  }
  fill_from_registry(row, services);
  return row;
}

QString connection_text(const std::optional<conn::ConnectionStatus>& status) {
  return status ? conn::status_name(*status)
                : conn::status_name(conn::ConnectionStatus::DISCONNECTED);
}

}  // namespace

QList<DeviceStatusRow> collect_device_status_rows(const QStringList& serials,
                                                  const shell::AppServices& services,
                                                  const QList<SyncDeviceState>& sync_states) {
  QList<DeviceStatusRow> rows;
  for (const QString& serial : serials) {
    DeviceStatusRow row = row_for(serial, services);
    // There is no break, so if several states carry the same serial the last one wins; with none,
    // both stay UNKNOWN.
    for (const SyncDeviceState& state : sync_states) {
      if (state.device_serial != serial) continue;
      row.pull = state.sync_pull_status;
      row.push = state.sync_push_status;
    }
    rows.append(row);
  }
  return rows;
}

void DeviceStatusModel::set_rows(QList<DeviceStatusRow> rows) {
  // The reset pair tells attached views and proxies that all their indexes are void, so the rows
  // may change only between these two calls.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// A table has no children, so a valid parent must report zero rows.
int DeviceStatusModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DeviceStatusModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : COLUMN_COUNT;
}

// The picture columns give text only as a tooltip, so the view draws no words beside the icon.
// Qt::UserRole is the sort key and calls back once with a text role: SSH sorts by its connection
// text, DEVICE by its name.
QVariant DeviceStatusModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const DeviceStatusRow& row = rows_.at(index.row());
  const bool text_role = role == Qt::DisplayRole || role == Qt::ToolTipRole;
  switch (index.column()) {
    case DEVICE:
      if (text_role) return row.name;
      break;
    case SSH:
      if (role == Qt::ToolTipRole) return connection_text(row.connection);
      if (role == Qt::DecorationRole)
        return get_stylable_icon(devices::device_status_icon(
            row.connection.value_or(conn::ConnectionStatus::DISCONNECTED)));
      break;
    case API_SYNC:
    case MQTT_SYNC: {
      const SyncStatus status = index.column() == API_SYNC ? row.pull : row.push;
      if (role == Qt::ToolTipRole) return sync_status_text(status);
      if (role == Qt::DecorationRole) return get_stylable_icon(sync_status_icon(status));
      break;
    }
    default: break;
  }
  // Sorting by the picture columns sorts by the state's text.
  if (role == Qt::UserRole)
    return data(index, index.column() == DEVICE ? Qt::DisplayRole : Qt::ToolTipRole);
  return {};
}

QVariant DeviceStatusModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case DEVICE: return tr("Device");
    case SSH: return tr("Ssh");
    case API_SYNC: return tr("Api sync");
    case MQTT_SYNC: return tr("Mqtt sync");
    default: return {};
  }
}

}  // namespace corvexa::dashboards
