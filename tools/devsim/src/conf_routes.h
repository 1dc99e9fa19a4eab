#pragma once

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace corvexa::devsim {

class DeviceTree;
class Faults;

// Configuration files of the device: download, listing (folders, files and
// patterns), creation (POST), replacement (PUT) and deletion, for the
// operator and administrator APIs.
class ConfRoutes {
public:
  ConfRoutes(const DeviceTree& tree, Faults& faults);
  void install(httplib::Server& http) const;

private:
  void list(const httplib::Request& req, httplib::Response& res) const;
  void get(const httplib::Request& req, httplib::Response& res) const;
  void upload(const httplib::Request& req, httplib::Response& res, bool create) const;
  void remove(const httplib::Request& req, httplib::Response& res) const;

  const DeviceTree& tree_;
  Faults& faults_;
};

}  // namespace corvexa::devsim
