/*
 * Builds a request envelope by streaming it straight into a byte array. Namespaces are declared
 * first, then the optional security header is written, and last a callback fills the Body through
 * the same writer. Start and end calls must balance throughout, the callback's included, because
 * an end call closes whichever element is open at that moment.
 */
#include "inputs/onvif/soap_request.h"

#include "inputs/onvif/onvif_namespaces.h"

namespace corvexa::inputs::onvif {
namespace {

void write_security(QXmlStreamWriter& writer, const UsernameToken& token) {
  writer.writeStartElement(ns::WSSE, QStringLiteral("Security"));
  writer.writeAttribute(ns::SOAP12, QStringLiteral("mustUnderstand"), QStringLiteral("1"));
  writer.writeStartElement(ns::WSSE, QStringLiteral("UsernameToken"));
  writer.writeTextElement(ns::WSSE, QStringLiteral("Username"), token.user);
  writer.writeStartElement(ns::WSSE, QStringLiteral("Password"));
  writer.writeAttribute(QStringLiteral("Type"), ns::PASSWORD_DIGEST);
  // The digest is base64 already, while the nonce below is raw and gets encoded here. The digest
  // was taken over the raw nonce, so encoding it any earlier would make the two disagree.
  writer.writeCharacters(QString::fromLatin1(token.digest));
  writer.writeEndElement();
  writer.writeStartElement(ns::WSSE, QStringLiteral("Nonce"));
  writer.writeAttribute(QStringLiteral("EncodingType"), ns::BASE64_BINARY);
  writer.writeCharacters(QString::fromLatin1(token.nonce.toBase64()));
  writer.writeEndElement();
  // This must be the very string that went into the digest; formatting the time again could
  // produce a different one.
  writer.writeTextElement(ns::WSU, QStringLiteral("Created"), token.created);
  writer.writeEndElement();  // UsernameToken
  writer.writeEndElement();  // Security
}

}  // namespace

QByteArray write_soap_request(const BodyWriter& body, const UsernameToken* token) {
  QByteArray xml;
  QXmlStreamWriter writer(&xml);
  writer.writeStartDocument();
  // Declarations made before any start element are attached to the next one, here the Envelope, so
  // the Body writer can use these namespaces without declaring them again.
  writer.writeNamespace(ns::SOAP12, QStringLiteral("s"));
  writer.writeNamespace(ns::DEVICE, QStringLiteral("tds"));
  writer.writeNamespace(ns::MEDIA, QStringLiteral("trt"));
  writer.writeNamespace(ns::SCHEMA, QStringLiteral("tt"));
  if (token) {
    writer.writeNamespace(ns::WSSE, QStringLiteral("wsse"));
    writer.writeNamespace(ns::WSU, QStringLiteral("wsu"));
  }
  writer.writeStartElement(ns::SOAP12, QStringLiteral("Envelope"));
  if (token) {
    writer.writeStartElement(ns::SOAP12, QStringLiteral("Header"));
    write_security(writer, *token);
    writer.writeEndElement();
  }
  writer.writeStartElement(ns::SOAP12, QStringLiteral("Body"));
  // An empty callback leaves an empty Body; calling it unchecked would throw
  // std::bad_function_call.
  if (body) body(writer);
  writer.writeEndElement();  // Body
  writer.writeEndElement();  // Envelope
  writer.writeEndDocument();
  return xml;
}

}  // namespace corvexa::inputs::onvif
