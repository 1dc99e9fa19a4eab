#pragma once

#include <QJsonObject>
#include <QString>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace corvexa::devsim {

class DeviceTree;

// The tampering service: camera states and their history with pictures, and
// the reference backgrounds of every camera with their validity. Its data lies
// under var/lib/ai/tampering/cameras/<storage>/<camera>/.
class TamperingRoutes {
public:
  explicit TamperingRoutes(const DeviceTree& tree);
  void install(httplib::Server& http) const;

  static constexpr const char* kFolder = "var/lib/ai/tampering";

private:
  void states(httplib::Response& res) const;
  void history(const httplib::Request& req, httplib::Response& res) const;
  void image(const httplib::Request& req, httplib::Response& res) const;
  void backgrounds(const httplib::Request& req, httplib::Response& res) const;
  void add_background(const httplib::Request& req, httplib::Response& res) const;
  void delete_background(const httplib::Request& req, httplib::Response& res) const;
  QString camera_folder(const httplib::Request& req) const;
  QJsonObject validity(const QString& camera) const;
  void save_validity(const QString& camera, const QJsonObject& validity) const;

  const DeviceTree& tree_;
};

}  // namespace corvexa::devsim
