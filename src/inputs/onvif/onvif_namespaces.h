#pragma once
// The namespace URIs the ONVIF client writes and reads. Answers are matched
// by these URIs only: cameras choose their own prefixes.

#include <QString>

namespace corvexa::inputs::onvif::ns {

inline const QString SOAP12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
// Some older firmware still answers in SOAP 1.1 envelopes.
inline const QString SOAP11 = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString DEVICE = QStringLiteral("http://www.onvif.org/ver10/device/wsdl");
inline const QString MEDIA = QStringLiteral("http://www.onvif.org/ver10/media/wsdl");
inline const QString SCHEMA = QStringLiteral("http://www.onvif.org/ver10/schema");
inline const QString TER = QStringLiteral("http://www.onvif.org/ver10/error");
inline const QString NETWORK = QStringLiteral("http://www.onvif.org/ver10/network/wsdl");
inline const QString WSSE = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd");
inline const QString WSU = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd");
inline const QString PASSWORD_DIGEST = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-username-token-profile-1.0#PasswordDigest");
inline const QString BASE64_BINARY = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-soap-message-security-1.0#Base64Binary");
inline const QString ADDRESSING =
    QStringLiteral("http://schemas.xmlsoap.org/ws/2004/08/addressing");
inline const QString DISCOVERY = QStringLiteral("http://schemas.xmlsoap.org/ws/2005/04/discovery");

}  // namespace corvexa::inputs::onvif::ns
