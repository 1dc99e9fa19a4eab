/*
 * Turns a connection's last error and next attempt time into two lines of text, or into nothing
 * when there is no failure to report.
 */
#include "devices/connection_problem.h"

#include <QCoreApplication>

namespace corvexa::devices {

QString connection_problem_text(const conn::SecuredConnection& connection, const QDateTime& now) {
  const conn::ConnectionStatus status = connection.connection_status;
  // In other states the result is empty even if last_error is still set.
  const bool down =
      status == conn::ConnectionStatus::ERROR || status == conn::ConnectionStatus::DISCONNECTED;
  if (!down || !connection.last_error) return {};
  QStringList lines;
  lines << QCoreApplication::translate("devices", "Last failure: %1").arg(*connection.last_error);
  if (!connection.next_attempt_at)
    lines << QCoreApplication::translate("devices", "Not connected again automatically");
  else if (*connection.next_attempt_at <= now)
    lines << QCoreApplication::translate("devices", "Next attempt at the next check");
  else
    lines << QCoreApplication::translate("devices", "Next attempt at %1")
                 .arg(connection.next_attempt_at->toString("HH:mm:ss"));
  return lines.join('\n');
}

}  // namespace corvexa::devices
