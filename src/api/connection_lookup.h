#pragma once
// Connects the request frame to the connection manager: the device's state and
// API ports, read as a copy under the manager's lock (safe on pool threads).

#include "api/connection_ports.h"

namespace corvexa::conn {
class SecuredConnectionManager;
}

namespace corvexa::api {

// The lookup never creates a connection record; the manager must outlive it.
ConnectionLookup lookup_in(conn::SecuredConnectionManager& manager);

}  // namespace corvexa::api
