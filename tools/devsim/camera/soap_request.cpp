/*
 * Reads a SOAP 1.1 or 1.2 request in one forward pass over the XML, with a stack of local names
 * telling where each element stands. Start tags settle the operation and the password type; end
 * tags store the text collected so far as a token field or as a value under its path. Malformed
 * XML or a missing operation gives nullopt and, when error is not null, a reason.
 */
#include "soap_request.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace corvexa::devsim::camera {

namespace {

constexpr auto SOAP12 = "http://www.w3.org/2003/05/soap-envelope";
constexpr auto SOAP11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr auto WSSE =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr auto WSU =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";

bool is_envelope_ns(QStringView uri) {
  return uri == QLatin1String(SOAP12) || uri == QLatin1String(SOAP11);
}

}  // namespace

std::optional<SoapRequest> SoapRequest::parse(const QByteArray& xml, QString* error) {
  SoapRequest request;
  QXmlStreamReader reader(xml);
  // Local names from the Envelope down, and whether each was in the namespace
  // that gives it its meaning there.
  QStringList path;
  bool saw_envelope = false;
  bool saw_body = false;
  int operation_depth = -1;
  QString text;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) {
      const QString name = reader.name().toString();
      const QStringView uri = reader.namespaceUri();
      if (path.isEmpty()) {
        // Leaving the loop here sets no reader error, so a foreign root gets the "not a SOAP
        // envelope" reason below.
        if (name != "Envelope" || !is_envelope_ns(uri)) break;
        saw_envelope = true;
      } else if (path.size() == 1 && name == "Body" && is_envelope_ns(uri)) {
        saw_body = true;
      } else if (path.size() == 2 && path[1] == "Body" && request.operation.isEmpty()) {
        request.operation = name;
        request.operation_namespace = uri.toString();
        operation_depth = int(path.size());
      } else if (name == "UsernameToken" && uri == QLatin1String(WSSE) && path.size() == 3 &&
                 path[1] == "Header" && path[2] == "Security") {
        request.has_token = true;
      } else if (name == "Password" && uri == QLatin1String(WSSE)) {
        // Attributes belong to the start tag and can no longer be read when the end tag completes
        // the text.
        request.password_type = reader.attributes().value("Type").toString();
      }
      path << name;
      text.clear();
    } else if (reader.isCharacters()) {
      text += reader.text();
    } else if (reader.isEndElement()) {
      // Once popped, path holds just the ancestors of the closing element.
      const QString name = path.takeLast();
      const QStringView uri = reader.namespaceUri();
      const bool in_token = path.size() == 4 && path[3] == "UsernameToken";
      if (in_token && uri == QLatin1String(WSSE)) {
        if (name == "Username") request.username = text.trimmed();
        if (name == "Password") request.password = text.trimmed();
        if (name == "Nonce") request.nonce = QByteArray::fromBase64(text.trimmed().toLatin1());
      } else if (in_token && uri == QLatin1String(WSU) && name == "Created") {
        request.created = text.trimmed();
      } else if (operation_depth >= 0 && path.size() > operation_depth + 1) {
        // With operation_depth 2, a Stream closing under Envelope, Body, the operation and
        // StreamSetup has four ancestors; mid(3) leaves StreamSetup, so the key is
        // "StreamSetup/Stream". A repeated path keeps its last text.
        request.values.insert(path.mid(operation_depth + 1).join('/') + '/' + name, text.trimmed());
      } else if (operation_depth >= 0 && path.size() == operation_depth + 1) {
        request.values.insert(name, text.trimmed());
      }
      text.clear();
    }
  }
  // Tested first because a document cut off inside its operation already satisfies the envelope
  // and Body checks below.
  if (reader.hasError()) {
    if (error)
      *error = QString("malformed XML at line %1: %2")
                   .arg(reader.lineNumber())
                   .arg(reader.errorString());
    return std::nullopt;
  }
  if (!saw_envelope || !saw_body || request.operation.isEmpty()) {
    if (error) *error = "not a SOAP envelope with an operation in its Body";
    return std::nullopt;
  }
  return request;
}

}  // namespace corvexa::devsim::camera
