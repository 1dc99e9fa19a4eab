#pragma once

#include <QString>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace corvexa::devsim {

class DeviceTree;

// Camera helpers: a picture grabbed from an input, the stream listing of a
// camera the device asks over ONVIF, and ONVIF discovery on the device's
// network (`discovery_iface`; its loopback when empty). Both ask real
// cameras, blocking the server thread that handles the request.
class CameraRoutes {
public:
  CameraRoutes(const DeviceTree& tree, QString discovery_iface);
  void install_operator(httplib::Server& http) const;
  void install_admin(httplib::Server& http) const;

private:
  void grab(const httplib::Request& req, httplib::Response& res) const;
  void probe(const httplib::Request& req, httplib::Response& res) const;
  void discover(httplib::Response& res) const;

  const DeviceTree& tree_;
  QString discovery_iface_;
};

}  // namespace corvexa::devsim
