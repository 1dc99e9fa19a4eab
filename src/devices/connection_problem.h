#pragma once
// Why a device is not connected, in the words the device tree's tool tip and
// the device dialog show: the last failure and when the next automatic
// attempt is due. Event-loop thread.

#include <QDateTime>
#include <QString>

#include "conn/secured_connection.h"

namespace corvexa::devices {

// "" for a connected device and for one without a failure; otherwise lines
// such as "Last failure: aiops@10.213.1.2: Permission denied (publickey)."
// and "Next attempt at 14:05:30" (or "... at the next check" when it is due,
// or "Not connected again automatically").
QString connection_problem_text(const conn::SecuredConnection& connection,
                                const QDateTime& now = QDateTime::currentDateTime());

}  // namespace corvexa::devices
