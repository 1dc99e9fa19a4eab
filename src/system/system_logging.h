#pragma once
// The system area's logging category: services, users and access keys,
// network, VPN and firewall.

#include <QLoggingCategory>

namespace corvexa::system {

Q_DECLARE_LOGGING_CATEGORY(LOG_SYSTEM)

}  // namespace corvexa::system
