/*
 * Builds HTTP requests for one host and port and runs them on the calling thread. The request
 * methods turn a path, query fields, payload or file into an http::Request with an absolute URL
 * and hand it to send(), which adds the connection's limits, performs it on the shared pool and
 * throws when the transfer did not complete. No HTTP status is examined here, so a 404 or 500
 * comes back as an ordinary response and callers must check it before using the body. The pool
 * appears at the first request, so constructing an object opens no connection. parse_json works on
 * a returned response and needs no connection.
 */
#include "api/authenticated_conn.h"

#include <QJsonObject>
#include <QUrl>

#include "api/api_logging.h"

namespace corvexa::api {
namespace {

constexpr qsizetype LOGGED_PAYLOAD_BYTES = 2000;
constexpr qsizetype QUOTED_BODY_BYTES = 120;
const char* const MASK = "********";

// Parameters come out in key order, since QVariantMap is sorted. A list repeats its key and an
// empty list adds nothing: {"a": ["x", "y"], "b": 1} gives a=x&a=y&b=1.
QByteArray query_string(const QVariantMap& fields) {
  QByteArray query;
  for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
    // A single value is wrapped in a one-element list so that the loop below serves both cases.
    const QVariantList values = it.value().typeId() == QMetaType::QVariantList ||
                                        it.value().typeId() == QMetaType::QStringList
                                    ? it.value().toList()
                                    : QVariantList{it.value()};
    for (const QVariant& value : values) {
      if (!query.isEmpty()) query += '&';
      query += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(value.toString());
    }
  }
  return query;
}

bool has_content_type(const Headers& headers) {
  for (const auto& [name, value] : headers) {
    // HTTP header names are case-insensitive, so a caller's "Content-Type" must count too, or a
    // second type would be appended beside it.
    if (name.compare("content-type", Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// A request carrying `payload`, sent as JSON unless the headers name its type.
http::Request request_with_body(const QByteArray& method, const QString& url,
                                const QByteArray& payload, const Headers& headers) {
  http::Request request;
  request.method = method;
  request.url = url;
  request.headers = headers;
  request.body = payload;
  if (!payload.isEmpty() && !has_content_type(headers)) {
    request.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json")));
  }
  return request;
}

// A payload of exactly 2000 bytes is kept whole; one of 2001 becomes its first 2000 bytes followed
// by "... (2001 bytes)". The count is in bytes, so the cut may split a UTF-8 character; the result
// suits logs, not sending.
QByteArray loggable(const QByteArray& payload) {
  if (payload.size() <= LOGGED_PAYLOAD_BYTES) return payload;
  return payload.left(LOGGED_PAYLOAD_BYTES) + "... (" + QByteArray::number(payload.size()) +
         " bytes)";
}

}  // namespace

QString masked_fields_text(const QVariantMap& fields) {
  // Masking works on a copy, so the request built from the same fields still carries the real
  // value. The key is replaced only when present, which keeps the log from showing a field that
  // was not sent.
  QVariantMap shown = fields;
  if (shown.contains(QStringLiteral("passwd")))
    shown.insert(QStringLiteral("passwd"), QString::fromLatin1(MASK));
  return QString::fromUtf8(
      QJsonDocument(QJsonObject::fromVariantMap(shown)).toJson(QJsonDocument::Compact));
}

AuthenticatedConn::AuthenticatedConn(QString domain, int port, int max_size, ConnOptions options,
                                     QString device_id)
    : domain_(std::move(domain)),
      port_(port),
      max_size_(max_size),
      options_(options),
      device_id_(std::move(device_id)) {}

AuthenticatedConn::~AuthenticatedConn() = default;

QString AuthenticatedConn::url(const QString& path) const {
  const QString slash = path.startsWith('/') ? QString() : QStringLiteral("/");
  return QStringLiteral("http://%1:%2%3%4").arg(domain_).arg(port_).arg(slash, path);
}

http::ConnectionPool& AuthenticatedConn::pool_for_request() const {
  // Concurrent first requests wait here until one of them has made the pool. If making it throws,
  // the flag stays unset and the next request tries again.
  std::call_once(pool_made_, [this] {
    pool_ = std::make_unique<http::ConnectionPool>(max_size_);
    // pool() does not pass through the once-flag, so reading pool_ there would race with the
    // assignment above. The release store pairs with its acquire load: whoever sees the pointer
    // sees a fully built pool.
    published_pool_.store(pool_.get(), std::memory_order_release);
  });
  return *pool_;
}

const http::ConnectionPool* AuthenticatedConn::pool() const {
  return published_pool_.load(std::memory_order_acquire);
}

ApiResponse AuthenticatedConn::send(http::Request request) const {
  // The connection's options overwrite whatever limits the request carried.
  request.timeouts = options_.timeouts;
  request.max_body_bytes = options_.max_body_bytes;
  http::Response response = pool_for_request().perform(request);
  if (!response.transferred()) {
    const QString device =
        device_id_.isEmpty() ? QString() : QStringLiteral("Device %1: ").arg(device_id_);
    // BodyLimitError derives from TransportError, so this test has to come first, and callers who
    // treat the two differently must catch it first as well.
    if (response.body_limit_exceeded) throw BodyLimitError(device + response.error);
    throw TransportError(device + response.error);
  }
  return response;
}

ApiResponse AuthenticatedConn::get_request(const QString& path, const QVariantMap& fields) const {
  qCDebug(LOG_API).noquote() << QStringLiteral("path:%1 fields:%2")
                                    .arg(http::mask_secrets(path), masked_fields_text(fields));
  http::Request request;
  request.url = url(path);
  if (!fields.isEmpty()) {
    // A path that already has a query is extended: "list?x=1" with y=2 becomes "list?x=1&y=2".
    // Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing.
    request.url += (path.contains('?') ? '&' : '?') + QString::fromLatin1(query_string(fields));
  }
  return send(std::move(request));
}

ApiResponse AuthenticatedConn::get_to_sink(const QString& path, const QVariantMap& fields,
                                           std::function<bool(QByteArrayView chunk)> sink) const {
  qCDebug(LOG_API).noquote() << QStringLiteral("path:%1 fields:%2 (streamed)")
                                    .arg(http::mask_secrets(path), masked_fields_text(fields));
  http::Request request;
  request.url = url(path);
  if (!fields.isEmpty()) {
    request.url += (path.contains('?') ? '&' : '?') + QString::fromLatin1(query_string(fields));
  }
  request.body_sink = std::move(sink);
  return send(std::move(request));
}

ApiResponse AuthenticatedConn::post_request(const QString& path, const QByteArray& payload,
                                            const Headers& headers) const {
  qCDebug(LOG_API).noquote() << QStringLiteral("path:%1 payload:%2")
                                    .arg(http::mask_secrets(path),
                                         QString::fromUtf8(loggable(payload)));
  return send(request_with_body("POST", url(path), payload, headers));
}

ApiResponse AuthenticatedConn::put_request(const QString& path, const QByteArray& payload,
                                           const Headers& headers) const {
  return send(request_with_body("PUT", url(path), payload, headers));
}

ApiResponse AuthenticatedConn::delete_request(const QString& path, const Headers& headers) const {
  http::Request request;
  request.method = "DELETE";
  request.url = url(path);
  request.headers = headers;
  return send(std::move(request));
}

ApiResponse AuthenticatedConn::upload_file_request(const QByteArray& method, const QString& path,
                                                   const QByteArray& multipart_name,
                                                   const QByteArray& file_bytes,
                                                   const QString& file_name,
                                                   const QByteArray& content_type) const {
  // The comparison is case-sensitive, so "put" is rejected. The exception is not an ApiError, and
  // a handler for that type will not catch it.
  if (method != "POST" && method != "PUT")
    throw std::invalid_argument("Method must be POST or PUT");
  http::Request request;
  request.method = method;
  request.url = url(path);
  request.parts.append(http::FormPart{multipart_name, file_bytes, file_name, content_type});
  return send(std::move(request));
}

// Only the body decides: an error answer that holds valid JSON is returned like any other, while
// an empty body throws.
QJsonDocument parse_json(const ApiResponse& response, const QString& what) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
  if (error.error == QJsonParseError::NoError) return document;
  const QByteArray type = response.headers.value("content-type", "no content type");
  // The cut comes before whitespace is collapsed, so the quote may be shorter than 120 bytes. The
  // dots depend on the raw size: a 500-byte HTML page is quoted from its first 120 bytes, then
  // "...", and reported as 500 bytes.
  QByteArray start = response.body.left(QUOTED_BODY_BYTES).simplified();
  if (response.body.size() > QUOTED_BODY_BYTES) start += "...";
  throw BadAnswerError(
      QStringLiteral("%1: the answer is not JSON (%2 at byte %3; %4, %5 bytes: \"%6\")")
          .arg(what, error.errorString())
          .arg(error.offset)
          .arg(QString::fromLatin1(type))
          .arg(response.body.size())
          .arg(QString::fromUtf8(start)));
}

}  // namespace corvexa::api
