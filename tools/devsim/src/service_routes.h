#pragma once

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace corvexa::devsim {

class DeviceState;

// System services: their state, their long status, actions whose output is
// fetched later (operator, POST) or answered at once (administrator, PUT), and
// the list of all services.
class ServiceRoutes {
public:
  explicit ServiceRoutes(DeviceState& state);
  void install(httplib::Server& http) const;

private:
  void query(const httplib::Request& req, httplib::Response& res) const;
  void action(const httplib::Request& req, httplib::Response& res, bool immediate) const;
  void output(const httplib::Request& req, httplib::Response& res) const;
  void list(httplib::Response& res) const;

  DeviceState& state_;
};

}  // namespace corvexa::devsim
