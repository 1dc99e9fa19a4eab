#pragma once
// The states the device reports for its operating-system services, in the
// order the services table sorts them, with the colour of their text.

#include <QColor>
#include <QString>
#include <QStringList>

namespace corvexa::system {

enum class ServiceState {
  unknown = 0,
  waiting = 1,
  running = 2,
  exited = 3,
  mounted = 4,
  failed = 5
};

// A name the device reports; any name not among the states is `unknown`.
ServiceState service_state_from_name(const QString& name);
QString service_state_name(ServiceState state);
// unknown, waiting #F5AE52; running, mounted #1CC650; exited, failed #C23B23.
QColor service_state_colour(ServiceState state);
// "failed", "mounted", "exited", "running", "waiting", "unknown": the order
// of the list's filter buttons after "#ALL".
QStringList service_filter_states();

}  // namespace corvexa::system
