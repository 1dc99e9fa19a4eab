/*
 * Holds the fixed table of dashboard kinds and finds one by exact key, returning a copy whose
 * strings are empty for an unknown key.
 */
#include "dashboards/registry/dashboard_types.h"

#include "core/resource_names.h"

namespace corvexa::dashboards {

// The table is built on the first call and lives until exit, so references to it stay valid.
const QList<DashboardType>& DASHBOARDS() {
  static const QList<DashboardType> types{
      {ALERTS_DASHBOARD_TYPE, "Alerts", "Default alerts dashboard", ALERT_DASHBOARD_ICON}};
  return types;
}

DashboardType dashboard_type(const QString& key) {
  for (const DashboardType& type : DASHBOARDS())
    if (type.key == key) return type;
  return {};
}

}  // namespace corvexa::dashboards
