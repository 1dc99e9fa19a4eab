/*
 * Shows the status rows through a sorting proxy and reports a size that fits them. New rows enter
 * the source model, the proxy orders them, and the view then measures its columns again for the
 * layout around it.
 */
#include "dashboards/alerts/device_status_table.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSortFilterProxyModel>

namespace corvexa::dashboards {

DeviceStatusTable::DeviceStatusTable(QWidget* parent)
    : QTableView(parent), proxy_(new QSortFilterProxyModel(this)) {
  proxy_->setSourceModel(&model_);
  // The picture columns have no display text, so sorting by the default display role would not
  // order them.
  proxy_->setSortRole(Qt::UserRole);
  setModel(proxy_);
  setShowGrid(false);
  setAlternatingRowColors(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  setSortingEnabled(true);
  sortByColumn(DeviceStatusModel::DEVICE, Qt::AscendingOrder);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void DeviceStatusTable::set_rows(QList<DeviceStatusRow> rows) {
  model_.set_rows(std::move(rows));
  resizeColumnsToContents();
  // Tells the parent layout that sizeHint() has changed with the rows.
  updateGeometry();
}

// The drop-down takes the table's hint, so the hint is the whole table.
QSize DeviceStatusTable::sizeHint() const {
  int width = frameWidth() * 2 + verticalScrollBar()->sizeHint().width();
  for (int column = 0; column < model_.columnCount(); ++column)
    width += horizontalHeader()->sectionSize(column);
  int height = frameWidth() * 2 + horizontalHeader()->sizeHint().height();
  for (int row = 0; row < proxy_->rowCount(); ++row) height += rowHeight(row);
  // The height stays within 80 to 480 pixels: rows adding up to 900 give 480, and the view
  // scrolls.
  return {qMax(width, 240), qMin(qMax(height, 80), 480)};
}

}  // namespace corvexa::dashboards
