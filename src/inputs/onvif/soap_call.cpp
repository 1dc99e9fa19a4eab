/*
 * Posts an envelope and sorts what comes back into the expected response element or a failure kind
 * with a readable detail. The sorting is kept apart from the sending, so it works on any HTTP
 * response without a connection. It runs from the outside in: transfer, SOAP fault, HTTP status,
 * well-formedness, then the element's name. The first check that fails decides the result, so
 * reordering them changes which failure is reported.
 */
#include "inputs/onvif/soap_call.h"

#include "inputs/onvif/soap_answer.h"
#include "inputs/onvif/soap_request.h"

namespace corvexa::inputs::onvif {
namespace {

// No ONVIF answer comes near this; a camera sending more is broken.
constexpr qint64 MAX_ANSWER_BYTES = 4 * 1024 * 1024;

// The HTTP layer's failure text starts with the method and URL; the camera's
// name already says which.
QString transfer_cause(const QString& error) {
  // The text is cut after the first marker: "POST <url> failed: no route" becomes "no route". Text
  // without the marker is passed on whole.
  static const QString marker = QStringLiteral(" failed: ");
  const qsizetype at = error.indexOf(marker);
  return at < 0 ? error : error.mid(at + marker.size());
}

bool timed_out(const QString& error) {
  // The kind of failure hangs on the wording of the error text; an error with neither phrase is
  // reported as a transport failure.
  return error.contains(QLatin1String("time-out")) ||
         error.contains(QLatin1String("Timeout was reached"), Qt::CaseInsensitive);
}

QString status_text(const http::Response& response) {
  QString text = QStringLiteral("HTTP %1").arg(response.status);
  if (!response.reason.isEmpty()) text += u' ' + QString::fromLatin1(response.reason);
  return text;
}

// Leaves the answer empty, so callers may use it only when the failure is none.
SoapCallResult failed(CameraFailure failure, const QString& detail) {
  SoapCallResult result;
  result.failure = failure;
  result.detail = detail;
  return result;
}

}  // namespace

SoapCallResult read_soap_call(const http::Response& response, const QString& service_ns,
                              const QString& operation) {
  if (!response.transferred()) {
    const QString cause = transfer_cause(response.error);
    // Tested before the time-out wording because an oversized body is the fault of the answer, not
    // of the network.
    if (response.body_limit_exceeded) return failed(CameraFailure::malformed, cause);
    return failed(timed_out(response.error) ? CameraFailure::timeout : CameraFailure::transport,
                  cause);
  }
  // Read before the status is looked at, since SOAP over HTTP sends faults with error statuses
  // such as 400 or 500, and the fault says more than the number. A malformed body is not reported
  // yet, so that a 404 with an HTML page is described by its status and not as bad XML.
  const SoapAnswer soap = read_soap_answer(response.body);
  if (soap.kind == SoapAnswer::Kind::FAULT) {
    QString reason = soap.fault.reason;
    if (reason.isEmpty()) {
      QStringList names;
      // Without a reason the local code names stand in, outermost first, for example "Sender /
      // NotAuthorized".
      for (const XmlName& code : soap.fault.codes) names.append(code.name);
      reason = names.isEmpty() ? QStringLiteral("a SOAP fault without a reason")
                               : names.join(QLatin1String(" / "));
    }
    return failed(
        soap.fault.not_authorized() ? CameraFailure::not_authorized : CameraFailure::fault, reason);
  }
  if (response.status == 401 || response.status == 403) {
    return failed(CameraFailure::not_authorized, status_text(response));
  }
  if (response.status < 200 || response.status > 299) {
    return failed(CameraFailure::malformed,
                  QStringLiteral("answered %1 without a SOAP fault").arg(status_text(response)));
  }
  if (soap.kind == SoapAnswer::Kind::MALFORMED) {
    return failed(CameraFailure::malformed, soap.problem);
  }
  const QString expected = operation + QStringLiteral("Response");
  // For the operation GetProfiles this accepts only GetProfilesResponse in the service's
  // namespace; the same name from another service is refused.
  if (!soap.content.is(service_ns, expected)) {
    return failed(CameraFailure::malformed, QStringLiteral("a {%1}%2 element instead of {%3}%4")
                                                .arg(soap.content.namespace_uri(),
                                                     soap.content.name(), service_ns, expected));
  }
  SoapCallResult result;
  result.answer = soap.content;
  return result;
}

SoapCallResult perform_soap_call(http::ConnectionPool& connections, const QString& url,
                                 const QByteArray& envelope, const http::Timeouts& timeouts,
                                 const QString& service_ns, const QString& operation) {
  http::Request request;
  request.method = "POST";
  request.url = url;
  request.headers.append({QByteArray("Content-Type"), QByteArray(SOAP_CONTENT_TYPE)});
  request.body = envelope;
  request.timeouts = timeouts;
  // Going over this limit is what read_soap_call reports as malformed.
  request.max_body_bytes = MAX_ANSWER_BYTES;
  return read_soap_call(connections.perform(request), service_ns, operation);
}

}  // namespace corvexa::inputs::onvif
