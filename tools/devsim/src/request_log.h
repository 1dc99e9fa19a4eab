#pragma once

#include <QFile>
#include <QString>
#include <mutex>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace corvexa::devsim {

// One JSON line per request, so that tests can check what the console sent.
class RequestLog {
public:
  explicit RequestLog(const QString& path);

  void record(const QString& api, const httplib::Request& req, const httplib::Response& res);

private:
  std::mutex mutex_;
  QFile file_;
};

}  // namespace corvexa::devsim
