#pragma once
// Where a device's Grafana is reached from this machine: the local end of
// its tunnel's guest port. Known without the browser engine, so the openers
// can hand it to the desktop's browser. Event-loop thread.

#include <QJsonObject>
#include <QString>

namespace corvexa::conn {
class SecuredConnectionManager;
}

namespace corvexa::online {

// "http://localhost:<local guest port>/grafana/" of the item's device; ""
// without a manager or a connection record (or before its tunnel has a
// guest port).
QString grafana_address(const QJsonObject& record, conn::SecuredConnectionManager* cman);

}  // namespace corvexa::online
