#pragma once

#include <QString>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace corvexa::devsim {

class Faults;
class RequestLog;

// One of the device's HTTP APIs (guest, operator or administrator) on its own
// port and thread. Unknown paths answer 404 with an error document; faults and
// the request log apply to every request of the API.
class ApiServer {
public:
  ApiServer(QString api, Faults& faults, RequestLog& log);
  ~ApiServer();
  ApiServer(const ApiServer&) = delete;
  ApiServer& operator=(const ApiServer&) = delete;

  httplib::Server& http() { return *server_; }
  const QString& api() const { return api_; }

  // Binds and starts serving; port 0 picks a free port. Returns the bound port
  // or -1 when the address cannot be bound.
  int start(const QString& bind, int port);
  void stop();

private:
  void install_faults();
  void install_errors();

  QString api_;
  Faults& faults_;
  RequestLog& log_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

}  // namespace corvexa::devsim
