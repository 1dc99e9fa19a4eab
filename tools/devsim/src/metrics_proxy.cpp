/*
 * Passes GET and POST requests under /events/ on to the time-series store and hands its answer
 * back. install() registers the routes and forward() does the work with a client of its own for
 * each request, so concurrent requests share no connection.
 */
#include "metrics_proxy.h"

#include <httplib.h>

#include "reply.h"

namespace corvexa::devsim {

MetricsProxy::MetricsProxy(QString store_url) : store_url_(std::move(store_url)) {}

// The handlers keep this pointer, so the proxy must outlive the server's use of them.
void MetricsProxy::install(httplib::Server& http) const {
  http.Get(R"(/events(/.*))", [this](const auto& q, auto& r) { forward(q, r); });
  http.Post(R"(/events(/.*))", [this](const auto& q, auto& r) { forward(q, r); });
}

void MetricsProxy::forward(const httplib::Request& req, httplib::Response& res) const {
  if (store_url_.isEmpty()) return Reply::error(res, 502, "No time-series store configured");
  httplib::Client store(store_url_.toStdString());
  store.set_connection_timeout(2, 0);
  store.set_read_timeout(30, 0);
  // The captured rest of the path: /events/api/v1/query becomes /api/v1/query. The query travels
  // separately, in req.params.
  const std::string path = req.matches[1].str();
  httplib::Headers headers;
  httplib::Result answer =
      req.method == "POST" ? store.Post(path, httplib::Params(req.params.begin(), req.params.end()))
                           : store.Get(path, req.params, headers);
  if (!answer) return Reply::error(res, 502, "Time-series store unreachable");
  // The store's own error statuses pass through unchanged; 502 means that no answer came.
  res.status = answer->status;
  res.set_content(answer->body, answer->get_header_value("Content-Type"));
}

}  // namespace corvexa::devsim
