#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace corvexa::devsim::camera {

// One SOAP request as the camera reads it: the operation (the Body's first
// element), the WS-Security UsernameToken of the Header, and the text of the
// operation's elements by their path of local names ("StreamSetup/Stream").
// Namespaces are compared by URI, never by prefix.
struct SoapRequest {
  QString operation;
  QString operation_namespace;
  bool has_token = false;
  QString username;
  QString password;
  QString password_type;
  QByteArray nonce;  // decoded
  QString created;
  QHash<QString, QString> values;

  // Nullopt for a body that is not a well-formed SOAP envelope with a Body.
  static std::optional<SoapRequest> parse(const QByteArray& xml, QString* error);
};

}  // namespace corvexa::devsim::camera
