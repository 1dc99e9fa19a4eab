#pragma once

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace corvexa::devsim {

class DeviceState;

// Administrator endpoints for user accounts with their access keys and for the
// network settings and the firewall.
class AdminRoutes {
public:
  explicit AdminRoutes(DeviceState& state);
  void install(httplib::Server& http) const;

private:
  void install_users(httplib::Server& http) const;
  void install_network(httplib::Server& http) const;
  void list_users(const httplib::Request& req, httplib::Response& res) const;
  void put_user(const httplib::Request& req, httplib::Response& res, bool create) const;
  void enable_user(const httplib::Request& req, httplib::Response& res) const;
  void delete_user(const httplib::Request& req, httplib::Response& res) const;

  DeviceState& state_;
};

}  // namespace corvexa::devsim
