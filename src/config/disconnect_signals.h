#pragma once
// Disconnecting without raising: a slot that was never connected (or already
// disconnected) is logged and otherwise ignored, so stop() may run twice.

#include <QObject>

namespace corvexa::config {

// Logs the failure of a disconnect; returns `disconnected` unchanged.
bool log_disconnect_result(bool disconnected, const char* what);

template <typename Sender, typename Signal, typename Receiver, typename Slot>
bool disconnect_signals(const Sender* sender, Signal signal, const Receiver* receiver, Slot slot) {
  return log_disconnect_result(sender && QObject::disconnect(sender, signal, receiver, slot),
                               Q_FUNC_INFO);
}

inline bool disconnect_signals(const QMetaObject::Connection& connection) {
  return log_disconnect_result(QObject::disconnect(connection), "connection");
}

}  // namespace corvexa::config
