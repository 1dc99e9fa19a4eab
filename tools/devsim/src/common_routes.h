#pragma once

#include <QString>

namespace httplib {
class Server;
}

namespace corvexa::devsim {

// Identity of the simulated device, shown by its system information.
struct DeviceIdentity {
  QString serial;
  QString name;
};

// The health check and the system information, answered by every API.
class CommonRoutes {
public:
  CommonRoutes(DeviceIdentity identity, QString api);
  // Handlers keep copies of what they need; this object may go away after.
  void install(httplib::Server& http) const;

private:
  DeviceIdentity identity_;
  QString api_;
};

}  // namespace corvexa::devsim
