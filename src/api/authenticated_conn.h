#pragma once
// The HTTP frame of one device API behind its local tunnel port: blocking
// GET/POST/PUT/DELETE and file uploads over a pool of kept-alive connections.
//
// Threads: shared by the concurrent jobs of one communicator; every member is
// callable from any thread. The pool is made under a once-flag at the first
// request and hands each request its own connection (it never waits for one).

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "http/http_connection_pool.h"
#include "http/http_request.h"

namespace corvexa::api {

using Headers = QList<QPair<QByteArray, QByteArray>>;
using ApiResponse = http::Response;  // transferred() always holds for a returned one

// Base of the frame's failures; what() is the text the job's error shows.
class ApiError : public std::runtime_error {
public:
  explicit ApiError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The exchange itself failed: refused or broken connection, time-out, an
// answer above the body limit.
class TransportError : public ApiError {
public:
  using ApiError::ApiError;
};

// The answer was larger than ConnOptions::max_body_bytes: the connection is
// fine, only this answer was refused, so a batch can report it and go on.
class BodyLimitError : public TransportError {
public:
  using TransportError::TransportError;
};

// The device answered, but not with what the operation can read.
class BadAnswerError : public ApiError {
public:
  using ApiError::ApiError;
};

// Device API calls have no time-outs of their own in the console's design;
// these bound a dead tunnel or a device that stopped answering mid-way,
// generously enough for the slow calls (camera probing, big downloads).
struct ConnOptions {
  http::Timeouts timeouts{std::chrono::milliseconds(8000), std::chrono::milliseconds(60000)};
  qint64 max_body_bytes = 64 * 1024 * 1024;
};

class AuthenticatedConn {
public:
  // device_id only names the device in error texts.
  AuthenticatedConn(QString domain, int port, int max_size, ConnOptions options = {},
                    QString device_id = {});
  ~AuthenticatedConn();
  AuthenticatedConn(const AuthenticatedConn&) = delete;
  AuthenticatedConn& operator=(const AuthenticatedConn&) = delete;

  const QString& domain() const { return domain_; }
  int port() const { return port_; }
  int max_size() const { return max_size_; }
  const ConnOptions& options() const { return options_; }

  // All throw TransportError when the exchange fails (BodyLimitError for an
  // answer above the body limit); any HTTP status is a response. `fields` become the query string
  // (a list value repeats the parameter).
  ApiResponse get_request(const QString& path, const QVariantMap& fields = {}) const;
  // A GET whose 2xx body goes to `sink` chunk by chunk instead of into the
  // response (downloads of any size); see http::Request::body_sink. A sink
  // that returns false ends the transfer as a TransportError.
  ApiResponse get_to_sink(const QString& path, const QVariantMap& fields,
                          std::function<bool(QByteArrayView chunk)> sink) const;
  // A non-empty payload without a content-type header goes as application/json;
  // an empty one as an empty body without content type.
  ApiResponse post_request(const QString& path, const QByteArray& payload,
                           const Headers& headers = {}) const;
  ApiResponse put_request(const QString& path, const QByteArray& payload,
                          const Headers& headers = {}) const;
  ApiResponse delete_request(const QString& path, const Headers& headers = {}) const;
  // A multipart/form-data body with one part; method is "POST" or "PUT",
  // anything else throws std::invalid_argument before any traffic.
  ApiResponse upload_file_request(const QByteArray& method, const QString& path,
                                  const QByteArray& multipart_name, const QByteArray& file_bytes,
                                  const QString& file_name, const QByteArray& content_type) const;

  // Null before the first request.
  const http::ConnectionPool* pool() const;

  // "http://<domain>:<port><path>".
  QString url(const QString& path) const;

private:
  http::ConnectionPool& pool_for_request() const;
  ApiResponse send(http::Request request) const;

  const QString domain_;
  const int port_;
  const int max_size_;
  const ConnOptions options_;
  const QString device_id_;
  mutable std::once_flag pool_made_;
  mutable std::unique_ptr<http::ConnectionPool> pool_;  // set once under pool_made_
  mutable std::atomic<const http::ConnectionPool*> published_pool_{nullptr};
};

// The answer's body as a JSON document; BadAnswerError (naming `what`, the
// content type and the start of the body) when it is not one.
QJsonDocument parse_json(const ApiResponse& response, const QString& what);

// The record as the debug log may show it: `passwd` values as asterisks.
QString masked_fields_text(const QVariantMap& fields);

}  // namespace corvexa::api
