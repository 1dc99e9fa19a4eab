#pragma once
// Blocking HTTP requests on libcurl for the device APIs, the tunnels' health
// checks and the online extras. Any thread; each call uses its own handle (or
// a pooled one, see http_connection_pool.h), nothing is shared unguarded.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace corvexa::http {

struct Timeouts {
  std::chrono::milliseconds connect{8000};
  // No bytes received for this long ends the transfer (0 = no limit).
  std::chrono::milliseconds read{8000};
};

// One part of a multipart/form-data body.
struct FormPart {
  QByteArray name;
  QByteArray data;
  QString file_name;  // empty: a plain field
  QByteArray content_type;
};

struct Request {
  QByteArray method = "GET";  // GET, POST, PUT, DELETE
  QString url;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;        // sent as is when there are no parts
  QList<FormPart> parts;  // non-empty: multipart/form-data
  Timeouts timeouts;
  qint64 max_body_bytes = 64 * 1024 * 1024;  // a larger answer is an error
  // Set: the body of a 2xx answer goes to the sink piece by piece as it
  // arrives (media files need not fit in memory) and the limit above does not
  // apply to it; the body of any other answer is still collected in
  // Response::body for the error text. The sink returns false to end the
  // transfer (Response::error then says so).
  std::function<bool(QByteArrayView chunk)> body_sink;
};

struct Response {
  long status = 0;    // HTTP status; 0 when the transfer failed
  QByteArray reason;  // reason phrase of the status line ("Not Found")
  QByteArray body;
  QMap<QByteArray, QByteArray> headers;  // lower-case names; repeats joined by ", "
  QString error;                         // transport failure text; empty on success
  // The transfer ended because the answer outgrew Request::max_body_bytes:
  // the server and the connection were fine, this one answer was too large.
  bool body_limit_exceeded = false;
  bool transferred() const { return error.isEmpty(); }
};

// One libcurl handle and the single live connection it keeps between
// requests, so consecutive requests to the same origin reuse one TCP
// connection. Not thread-safe: one request at a time (a pool hands each
// request its own Connection).
class Connection {
public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Never throws; a transport failure comes back in Response::error, naming
  // the method, the URL and the cause.
  Response perform(const Request& request);

  // TCP connections this handle has opened so far (1 per request when the
  // server never keeps a connection alive).
  qint64 connections_opened() const { return connections_opened_; }

private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  qint64 connections_opened_ = 0;
};

// The URL (or path) with the value of every query parameter named `passwd`
// replaced by asterisks: what logs and error texts may show of it.
QString mask_secrets(const QString& url);

// Performs the request on a fresh connection, closed afterwards.
Response perform(const Request& request);

inline Response get(const QString& url, Timeouts timeouts = {}) {
  Request request;
  request.url = url;
  request.timeouts = timeouts;
  return perform(request);
}

}  // namespace corvexa::http
