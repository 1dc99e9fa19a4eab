#pragma once
// What the main window hands to every window and tree it makes: the shared
// objects of the subsystems. Windows keep the copy they were given at
// construction instead of looking the main window up. A member is none until
// its owner created it (a test gives only what it needs).
// Event-loop thread; the objects named carry their own threading contracts.

class QThreadPool;

namespace corvexa {

class DeviceRegistry;
class IndicatorProgressBar;

namespace conn {
class DeviceDiscoverer;
class DeviceMeasurements;
class SecuredConnectionManager;
}  // namespace conn
namespace api {
class ApiAsyncComunicator;
class ApiOperAsyncComunicator;
class ApiAdminAsyncComunicator;
}  // namespace api
namespace dashboards {
class SharedDataSync;
}  // namespace dashboards

namespace shell {

struct AppServices {
  DeviceRegistry* registry = nullptr;
  conn::SecuredConnectionManager* cman = nullptr;
  conn::DeviceDiscoverer* disco_man = nullptr;
  conn::DeviceMeasurements* mman = nullptr;
  api::ApiAsyncComunicator* api = nullptr;
  api::ApiOperAsyncComunicator* api_oper = nullptr;
  api::ApiAdminAsyncComunicator* api_admin = nullptr;
  // Follows the devices the open dashboards show: the local alerts store.
  dashboards::SharedDataSync* shared_sync = nullptr;
  // The busy bar at the bottom of the main window.
  IndicatorProgressBar* busy_bar = nullptr;
  // Short jobs of the windows (connection tests and the like).
  QThreadPool* worker_pool = nullptr;
};

}  // namespace shell
}  // namespace corvexa
