#pragma once

#include <QString>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace corvexa::devsim {

// The guest API serves the device's time-series store under /events/; requests
// are passed on to the store with that prefix removed.
class MetricsProxy {
public:
  explicit MetricsProxy(QString store_url);
  void install(httplib::Server& http) const;

private:
  void forward(const httplib::Request& req, httplib::Response& res) const;

  QString store_url_;
};

}  // namespace corvexa::devsim
