/*
 * Adds up the problems of all rows and turns the total into the state and text of one line.
 */
#include "dashboards/alerts/overall_status.h"

namespace corvexa::dashboards {

namespace {

int problems_of(const DeviceStatusRow& row) {
  int problems = 0;
  // An empty optional is unequal to CONNECTED, so a missing connection counts too. A disconnected
  // device with pull OK and push UNKNOWN gives 2.
  if (row.connection != conn::ConnectionStatus::CONNECTED) ++problems;
  if (row.push != SyncStatus::OK) ++problems;
  if (row.pull != SyncStatus::OK) ++problems;
  return problems;
}

}  // namespace

OverallStatus compute_overall_status(const QList<DeviceStatusRow>& rows) {
  if (rows.isEmpty()) return {STATUS_WARNING, QStringLiteral("No devices selected"), 0};
  int problems = 0;
  for (const DeviceStatusRow& row : rows) problems += problems_of(row);
  if (problems == 0) return {STATUS_OK, QStringLiteral("OK"), 0};
  if (problems == 1) return {STATUS_ERROR, QStringLiteral("1 problem"), 1};
  return {STATUS_ERROR, QStringLiteral("%1 problems").arg(problems), problems};
}

}  // namespace corvexa::dashboards
