#pragma once

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace corvexa::devsim {

class DeviceTree;

// Camera helpers: a picture grabbed from an input, the stream listing of a
// camera the device probes, and ONVIF discovery on the device's network.
class CameraRoutes {
public:
  explicit CameraRoutes(const DeviceTree& tree);
  void install_operator(httplib::Server& http) const;
  void install_admin(httplib::Server& http) const;

private:
  void grab(const httplib::Request& req, httplib::Response& res) const;
  void probe(const httplib::Request& req, httplib::Response& res) const;

  const DeviceTree& tree_;
};

}  // namespace corvexa::devsim
