#pragma once

#include <QByteArray>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace corvexa::devsim {

class AlertStore;
class DeviceCatalog;
class DeviceState;
class DeviceTree;
class Faults;
class MediaIndex;
class RecentSegments;

// Read-mostly endpoints any role may use: recorded media and its files,
// pipelines with their states, log files, kept alerts and their attachments,
// and the Grafana page. Downloads under /rec/ obey the media faults, so that a
// download can fail outright or break off part-way.
class GuestRoutes {
public:
  struct Parts {
    const DeviceTree& tree;
    const DeviceCatalog& catalog;
    DeviceState& state;
    const MediaIndex& media;
    RecentSegments& recent;
    AlertStore& alerts;
    Faults& faults;
  };

  explicit GuestRoutes(Parts parts);
  void install(httplib::Server& http) const;

private:
  void install_media(httplib::Server& http) const;
  void install_logs(httplib::Server& http) const;
  void segments(const httplib::Request& req, httplib::Response& res, const char* kind) const;
  void pipelines(httplib::Response& res) const;
  void log_folders(httplib::Response& res) const;
  void log_file(const httplib::Request& req, httplib::Response& res) const;
  void alerts(const httplib::Request& req, httplib::Response& res) const;
  void media_file(const httplib::Request& req, httplib::Response& res) const;
  static void send_cut(httplib::Response& res, const QByteArray& data, const std::string& type,
                       qint64 cut_after_bytes);
  void grafana(const httplib::Request& req, httplib::Response& res) const;

  Parts parts_;
};

}  // namespace corvexa::devsim
