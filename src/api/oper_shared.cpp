/*
 * Shared helpers that ask a device's API about its services and take the text out of the JSON
 * answers. An answer other than 200 is reported through format_err_response and still yields a
 * text. Exceptions are treated differently by the two entry points: service_status turns them into
 * a status, while service_status_long lets them reach its caller.
 */
#include "api/oper_shared.h"

#include <exception>

#include "api/api_logging.h"
#include "api/generic_async_comunicator.h"

namespace corvexa::api::oper_detail {

// Changes its own copy of the path, so the caller's string keeps its backslashes.
QString conf_path(QString path) { return path.replace(QLatin1Char('\\'), QLatin1Char('/')); }

// The device's id and the request only form the description handed to parse_json. A document that
// is not an object comes back as an empty one.
QJsonObject document_of(const ApiResponse& response, const QJsonObject& device,
                        const QString& request) {
  return parse_json(response, QStringLiteral("Device %1: %2")
                                  .arg(device.value(QStringLiteral("id")).toString(), request))
      .object();
}

std::optional<QString> status_of(const QJsonObject& document) {
  const QJsonValue status = document.value(QStringLiteral("_status"));
  // A missing status and a null one count as the same. Others become text, so the number 200 and
  // the string "200" both give "200".
  if (status.isUndefined() || status.isNull()) return std::nullopt;
  return status.toVariant().toString();
}

namespace {

// The first line of `out` in the answer's `_items`, "unknown" for a refusal;
// BadAnswerError when a 200 answer has no such line.
QString first_out_line(GenericAsyncComunicator& comunicator, const AuthenticatedConn& conn,
                       const QJsonObject& device, const QString& path) {
  const ApiResponse response = conn.get_request(path);
  if (response.status != 200) {
    comunicator.format_err_response(response);
    return QStringLiteral("unknown");
  }
  // Each step gives an empty value when its field is missing or has another type, so all such
  // answers end in the one check below.
  const QJsonArray out = document_of(response, device, QStringLiteral("GET ") + path)
                             .value(QStringLiteral("_items"))
                             .toObject()
                             .value(QStringLiteral("out"))
                             .toArray();
  if (out.isEmpty() || !out.first().isString())
    throw BadAnswerError(QStringLiteral("GET %1: no output line in the answer").arg(path));
  return out.first().toString();
}

}  // namespace

ServiceStatus service_status(GenericAsyncComunicator& comunicator, int api_port,
                             const QJsonObject& device, const QString& service) {
  // The status panels refresh often and show whatever they get; a failure
  // here must not flood the error reports, so it becomes a status text.
  try {
    const auto conn = comunicator.getCon(device, api_port);
    const QString base = QStringLiteral("/api/services/%1/").arg(service);
    ServiceStatus status;
    status.active = first_out_line(comunicator, *conn, device, base + QStringLiteral("is-active"));
    // The requests run in turn. A refusal of the first leaves "unknown" and this one is still
    // sent, but an exception here also discards the active state already read.
    status.enabled =
        first_out_line(comunicator, *conn, device, base + QStringLiteral("is-enabled"));
    return status;
  } catch (const std::exception& error) {
    qCWarning(LOG_API).noquote()
        << QStringLiteral("Status of service %1: %2").arg(service, QString::fromUtf8(error.what()));
    // "api error" means that an exception ended the query, whereas "unknown" means that the device
    // answered with a status other than 200.
    return {QStringLiteral("api error"), QString()};
  }
}

QString service_status_long(GenericAsyncComunicator& comunicator, int api_port,
                            const QJsonObject& device, const QString& service) {
  const auto conn = comunicator.getCon(device, api_port);
  const QString path = QStringLiteral("/api/services/%1/status").arg(service);
  const ApiResponse response = conn->get_request(path);
  if (response.status != 200) {
    comunicator.format_err_response(response);
    // The caller gets the refusal's raw body to show, not the report text that format_err_response
    // returns.
    return QString::fromUtf8(response.body);
  }
  // Here `out` is read as a single text, not as the list of lines that first_out_line expects; if
  // it is missing, the result is empty and nothing is thrown.
  return document_of(response, device, QStringLiteral("GET ") + path)
      .value(QStringLiteral("_items"))
      .toObject()
      .value(QStringLiteral("out"))
      .toVariant()
      .toString();
}

}  // namespace corvexa::api::oper_detail
