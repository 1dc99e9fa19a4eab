/*
 * Keeps the device's answer as rows and puts a filtering, sorting proxy over them. The reset in
 * set_services() makes the proxy filter and sort afresh. A state leaves the model in two forms: as
 * text, which is displayed and filtered on, and as a number under STATE_VALUE_ROLE, which is
 * sorted on.
 */
#include "system/services/services_table_model.h"

#include <QJsonObject>

namespace corvexa::system {

bool ServicesTableModel::set_services(const QJsonValue& answer) {
  // Views and proxies must not use old indexes while the rows change, so the whole replacement
  // stays between the begin and end calls.
  beginResetModel();
  rows_.clear();
  // toObject() gives an empty object for any other kind of value, so the loop below then adds
  // nothing.
  const QJsonObject services = answer.toObject();
  rows_.reserve(services.size());
  for (auto it = services.constBegin(); it != services.constEnd(); ++it)
    rows_.append({it.key(), service_state_from_name(it.value().toString())});
  endResetModel();
  return answer.isObject();
}

int ServicesTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : int(rows_.size());
}

int ServicesTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant ServicesTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const ServiceRow& row = rows_[index.row()];
  // Answered before the column is looked at, so either cell of a row gives the number.
  if (role == STATE_VALUE_ROLE) return int(row.state);
  if (index.column() == SERVICE) return role == Qt::DisplayRole ? QVariant(row.name) : QVariant();
  switch (role) {
    case Qt::DisplayRole: return service_state_name(row.state);
    case Qt::ForegroundRole: return service_state_colour(row.state);
    default: return {};
  }
}

QVariant ServicesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == SERVICE ? tr("Service") : tr("Status");
}

ServicesFilterModel::ServicesFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {}

void ServicesFilterModel::set_state_filter(const QString& state) {
  state_ = state;
  // Makes the proxy test its rows again; without it the old selection of rows would stay.
  invalidateFilter();
}

bool ServicesFilterModel::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
  if (state_.isEmpty()) return true;
  const QModelIndex status =
      sourceModel()->index(source_row, ServicesTableModel::STATUS, source_parent);
  // No state name is part of another, so a full name picks exactly one state, while "run" would
  // find "running".
  return status.data().toString().contains(state_, Qt::CaseInsensitive);
}

bool ServicesFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  if (left.column() != ServicesTableModel::STATUS)
    return QSortFilterProxyModel::lessThan(left, right);
  // Puts waiting (1) before running (2) and failed (5) last; text order would start with "exited".
  return left.data(ServicesTableModel::STATE_VALUE_ROLE).toInt() <
         right.data(ServicesTableModel::STATE_VALUE_ROLE).toInt();
}

}  // namespace corvexa::system
