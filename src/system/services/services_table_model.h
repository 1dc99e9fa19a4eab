#pragma once
// The device's services as a table ("Service", "Status"), with a filter by
// state and sorting by name (text order) or by state (the order of the state
// values), as the services tab shows them.
//
// Threads: the event-loop thread.

#include <QAbstractTableModel>
#include <QJsonValue>
#include <QList>
#include <QSortFilterProxyModel>

#include "system/services/service_state.h"

namespace corvexa::system {

struct ServiceRow {
  QString name;
  ServiceState state = ServiceState::unknown;
};

class ServicesTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { SERVICE = 0, STATUS = 1 };
  // The state's value, for sorting by state.
  static constexpr int STATE_VALUE_ROLE = Qt::UserRole + 1;

  using QAbstractTableModel::QAbstractTableModel;

  // Replaces every row by the answer's entries: a map from service name to
  // state name (one that is not text, or not a known state, is `unknown`),
  // in name order as Qt keeps a JSON object. An answer that is no map (the
  // device's error) empties the table; false then.
  bool set_services(const QJsonValue& answer);
  const QList<ServiceRow>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

private:
  QList<ServiceRow> rows_;
};

// "#ALL" (an empty state) shows every row; a state name shows the rows whose
// state text contains it, ignoring case. Sorting by "Status" follows the
// state values.
class ServicesFilterModel : public QSortFilterProxyModel {
  Q_OBJECT
public:
  explicit ServicesFilterModel(QObject* parent = nullptr);
  void set_state_filter(const QString& state);
  QString state_filter() const { return state_; }

protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
  QString state_;
};

}  // namespace corvexa::system
