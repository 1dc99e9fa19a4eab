/*
 * Writes the probe as a SOAP 1.2 envelope and reads a datagram back into a list of matches. The
 * message id links both functions: it is written as MessageID and must return unchanged in the
 * answer's RelatesTo. Reading accepts SOAP 1.1 envelopes as well, and checks the envelope and its
 * relation to the probe before it looks at the Body. Fields a device left out stay empty in its
 * match, and the caller decides what to do with them.
 */
#include "inputs/onvif/ws_discovery_messages.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>

#include "inputs/onvif/onvif_namespaces.h"
#include "inputs/onvif/xml_element.h"

namespace corvexa::inputs::onvif {

QByteArray write_probe(const QString& message_id) {
  QByteArray xml;
  QXmlStreamWriter writer(&xml);
  writer.writeStartDocument();
  // These calls come before the first start element, so the declarations land on the Envelope and
  // hold for everything inside it.
  writer.writeNamespace(ns::SOAP12, QStringLiteral("s"));
  writer.writeNamespace(ns::ADDRESSING, QStringLiteral("a"));
  writer.writeNamespace(ns::DISCOVERY, QStringLiteral("d"));
  // No element or attribute here is in this namespace; only the text of Types refers to it, and
  // the writer does not look into text. Without this line the dn prefix would be unbound and a
  // receiver could not resolve the device type.
  writer.writeNamespace(ns::NETWORK, QStringLiteral("dn"));
  writer.writeStartElement(ns::SOAP12, QStringLiteral("Envelope"));
  writer.writeStartElement(ns::SOAP12, QStringLiteral("Header"));
  writer.writeStartElement(ns::ADDRESSING, QStringLiteral("Action"));
  writer.writeAttribute(ns::SOAP12, QStringLiteral("mustUnderstand"), QStringLiteral("1"));
  writer.writeCharacters(ns::DISCOVERY + QStringLiteral("/Probe"));
  writer.writeEndElement();
  writer.writeTextElement(ns::ADDRESSING, QStringLiteral("MessageID"), message_id);
  writer.writeStartElement(ns::ADDRESSING, QStringLiteral("ReplyTo"));
  // The anonymous role of WS-Addressing names no address of its own; answers go back to where the
  // probe came from, which is the socket the caller listens on.
  writer.writeTextElement(ns::ADDRESSING, QStringLiteral("Address"),
                          ns::ADDRESSING + QStringLiteral("/role/anonymous"));
  writer.writeEndElement();
  writer.writeStartElement(ns::ADDRESSING, QStringLiteral("To"));
  writer.writeAttribute(ns::SOAP12, QStringLiteral("mustUnderstand"), QStringLiteral("1"));
  writer.writeCharacters(QStringLiteral("urn:schemas-xmlsoap-org:ws:2005:04:discovery"));
  writer.writeEndElement();
  writer.writeEndElement();  // Header
  writer.writeStartElement(ns::SOAP12, QStringLiteral("Body"));
  writer.writeStartElement(ns::DISCOVERY, QStringLiteral("Probe"));
  // The prefix in this QName is bound on the envelope above.
  writer.writeTextElement(ns::DISCOVERY, QStringLiteral("Types"),
                          QStringLiteral("dn:NetworkVideoTransmitter"));
  writer.writeEndElement();  // Probe
  writer.writeEndElement();  // Body
  writer.writeEndElement();  // Envelope
  writer.writeEndDocument();
  return xml;
}

std::optional<QList<ProbeMatch>> read_probe_matches(const QByteArray& datagram,
                                                    const QString& message_id, QString* problem) {
  // Gives every refusal the same shape and lets callers pass no problem pointer. On success
  // *problem is left untouched.
  const auto fail = [problem](const QString& why) -> std::optional<QList<ProbeMatch>> {
    if (problem) *problem = why;
    return std::nullopt;
  };
  QString parse_problem;
  const std::optional<XmlElement> envelope = XmlElement::parse(datagram, &parse_problem);
  if (!envelope) return fail(parse_problem);
  const bool soap12 = envelope->is(ns::SOAP12, QStringLiteral("Envelope"));
  if (!soap12 && !envelope->is(ns::SOAP11, QStringLiteral("Envelope"))) {
    return fail(QStringLiteral("no SOAP envelope but a <%1> element").arg(envelope->name()));
  }
  // Header and Body are looked up in the namespace of the envelope that was found, so parts of the
  // two SOAP versions cannot be mixed.
  const QString& envelope_ns = soap12 ? ns::SOAP12 : ns::SOAP11;
  const XmlElement* header = envelope->child(envelope_ns, QStringLiteral("Header"));
  // A missing Header and a Header without RelatesTo both end as a null pointer, so the single
  // check below handles both.
  const XmlElement* relates_to =
      header ? header->child(ns::ADDRESSING, QStringLiteral("RelatesTo")) : nullptr;
  if (!relates_to) return fail(QStringLiteral("no RelatesTo in its header"));
  // An exact comparison, so the caller must pass the same string it gave to write_probe, including
  // the "urn:uuid:" part.
  if (relates_to->text() != message_id) {
    return fail(QStringLiteral("it answers another message (%1)").arg(relates_to->text()));
  }
  const XmlElement* body = envelope->child(envelope_ns, QStringLiteral("Body"));
  const XmlElement* matches =
      body ? body->child(ns::DISCOVERY, QStringLiteral("ProbeMatches")) : nullptr;
  if (!matches) return fail(QStringLiteral("no ProbeMatches in its body"));

  // Static, so the pattern is built once and not for every datagram.
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  QList<ProbeMatch> read;
  // A ProbeMatches element without any ProbeMatch yields an empty list, not nullopt: it is a valid
  // answer that names no device.
  for (const XmlElement* match : matches->children(ns::DISCOVERY, QStringLiteral("ProbeMatch"))) {
    ProbeMatch found;
    if (const XmlElement* reference =
            match->child(ns::ADDRESSING, QStringLiteral("EndpointReference"))) {
      if (const XmlElement* address = reference->child(ns::ADDRESSING, QStringLiteral("Address"))) {
        found.endpoint = address->text();
      }
    }
    if (const XmlElement* xaddrs = match->child(ns::DISCOVERY, QStringLiteral("XAddrs"))) {
      // XAddrs holds a list separated by white space, line breaks included. Skipping empty parts
      // matters when the text starts or ends with white space, which would otherwise add an empty
      // string as an address.
      found.xaddrs = xaddrs->text().split(spaces, Qt::SkipEmptyParts);
    }
    read.append(found);
  }
  return read;
}

}  // namespace corvexa::inputs::onvif
