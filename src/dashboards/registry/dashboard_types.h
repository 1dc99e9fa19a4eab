#pragma once
// The kinds of dashboards the registry keeps (today only alerts dashboards).

#include <QList>
#include <QString>

namespace corvexa::dashboards {

struct DashboardType {
  QString key;           // "alerts": the folder name and d_type
  QString name;          // "Alerts"
  QString default_name;  // "Default alerts dashboard"
  QString icon;          // base name of the icon file
};

inline constexpr const char* ALERTS_DASHBOARD_TYPE = "alerts";
inline constexpr const char* DEFAULT_INSTANCE = "default";

const QList<DashboardType>& DASHBOARDS();
// The type of that key; none (an empty key) when unknown.
DashboardType dashboard_type(const QString& key);

}  // namespace corvexa::dashboards
