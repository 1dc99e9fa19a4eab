#include "api_server.h"

#include <httplib.h>
#include <chrono>

#include "faults.h"
#include "reply.h"
#include "request_log.h"

namespace corvexa::devsim {

using httplib::Server;

ApiServer::ApiServer(QString api, Faults& faults, RequestLog& log)
    : api_(std::move(api)), faults_(faults), log_(log), server_(std::make_unique<Server>()) {
  install_faults();
  install_errors();
  // Recorded just before the answer is written, not after: a client that
  // got its answer may read the log at once and must find the request in it.
  server_->set_post_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { log_.record(api_, req, res); });
}

ApiServer::~ApiServer() { stop(); }

void ApiServer::install_faults() {
  server_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response& res) {
    const Faults::ApiFault fault = faults_.for_api(api_);
    if (fault.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault.delay_ms));
    if (fault.garbage) {
      res.status = 200;
      res.set_content("{\"_status\": \"OK\", \"_items\": [\x01\x02 not json", "application/json");
      return Server::HandlerResponse::Handled;
    }
    if (fault.status != 0) {
      Reply::error(res, fault.status, "fault injected by the test bed");
      return Server::HandlerResponse::Handled;
    }
    return Server::HandlerResponse::Unhandled;
  });
}

void ApiServer::install_errors() {
  // Called for every status >= 400; only fills answers that have no document yet
  // (unknown paths, bodies the server could not parse).
  const Server::HandlerWithResponse fill = [](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return Server::HandlerResponse::Unhandled;
    const QString what = res.status == 404 ? "No such path " + QString::fromStdString(req.path)
                                           : Reply::status_text(res.status);
    Reply::error(res, res.status, what);
    return Server::HandlerResponse::Handled;
  };
  server_->set_error_handler(fill);
}

int ApiServer::start(const QString& bind, int port) {
  // A device keeps connections open as a real web server does; without
  // TCP_NODELAY the body of an answer on a reused connection waits for the
  // client's delayed ACK (about 40 ms).
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(1000);
  const std::string host = bind.toStdString();
  int bound = port;
  if (port == 0) {
    bound = server_->bind_to_any_port(host);
  } else if (!server_->bind_to_port(host, port)) {
    bound = -1;
  }
  if (bound < 0) return -1;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() before the thread listens would be lost and join() would wait
  // for ever, so the server is running before this returns.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return bound;
}

void ApiServer::stop() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace corvexa::devsim
