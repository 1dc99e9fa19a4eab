#pragma once
// The alert table's columns: the header texts set on both models (in the
// store's column order) and which of them the table shows, sized and
// arranged as favourite, attachment state, Created, Alert, Device, Title.
// Event-loop thread only.

#include <QStringList>

class QTableView;

namespace corvexa::dashboards {

class AlertsModel;

// One text per column of the alerts table, in table order.
const QStringList& alert_column_texts();
void set_alert_column_texts(AlertsModel* model);
// Hides the columns the dashboard does not show, sizes and moves the others,
// and shows the newest-first indicator on Created.
void arrange_alert_columns(QTableView* table, const AlertsModel* model);

}  // namespace corvexa::dashboards
