#pragma once
// The table in the header's status drop-down: one row per configured device
// with its tunnel, pull and live-feed pictures; sortable, sized to its
// content so the drop-down is at least as wide as the table.
// Event-loop thread only.

#include <QTableView>

#include "dashboards/alerts/device_status_model.h"

class QSortFilterProxyModel;

namespace corvexa::dashboards {

class DeviceStatusTable : public QTableView {
  Q_OBJECT
public:
  explicit DeviceStatusTable(QWidget* parent = nullptr);

  void set_rows(QList<DeviceStatusRow> rows);
  DeviceStatusModel* status_model() { return &model_; }

  QSize sizeHint() const override;

private:
  DeviceStatusModel model_;
  QSortFilterProxyModel* proxy_;
};

}  // namespace corvexa::dashboards
