#pragma once

#include <QString>
#include <functional>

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
// operator and administrator APIs. `changed` hears of every file written or
// deleted, so that the device's services can read their configuration again.
class ConfRoutes {
public:
  using Changed = std::function<void(const QString& path)>;
  ConfRoutes(const DeviceTree& tree, Faults& faults, Changed changed = {});
  void install(httplib::Server& http) const;

private:
  void list(const httplib::Request& req, httplib::Response& res) const;
  void get(const httplib::Request& req, httplib::Response& res) const;
  void upload(const httplib::Request& req, httplib::Response& res, bool create) const;
  void remove(const httplib::Request& req, httplib::Response& res) const;

  const DeviceTree& tree_;
  Faults& faults_;
  Changed changed_;
};

}  // namespace corvexa::devsim
