/*
 * Turns the bytes of an answer into one of three outcomes: the Body's first element, a decoded
 * fault, or a text saying why neither could be read. The envelope's namespace settles the SOAP
 * version once, and Body, Fault and the fault's parts are then looked up by that version's rules.
 * Fault codes keep their namespace, so the check for refused credentials does not depend on the
 * prefix a camera picked.
 */
#include "inputs/onvif/soap_answer.h"

#include "inputs/onvif/onvif_namespaces.h"

namespace corvexa::inputs::onvif {
namespace {

SoapFault read_fault_12(const XmlElement& fault) {
  SoapFault read;
  const XmlElement* level = fault.child(ns::SOAP12, QStringLiteral("Code"));
  while (level) {
    if (const XmlElement* value = level->child(ns::SOAP12, QStringLiteral("Value"))) {
      // With an undeclared prefix the raw text is kept under an empty namespace: an unbound
      // ter:NotAuthorized stays readable but does not equal the code in the ONVIF error namespace.
      read.codes.append(value->text_as_name().value_or(XmlName{QString(), value->text()}));
    }
    level = level->child(ns::SOAP12, QStringLiteral("Subcode"));
  }
  if (const XmlElement* reason = fault.child(ns::SOAP12, QStringLiteral("Reason"))) {
    if (const XmlElement* text = reason->child(ns::SOAP12, QStringLiteral("Text"))) {
      read.reason = text->text();
    }
  }
  return read;
}

// SOAP 1.1 faults keep their parts in unqualified elements.
SoapFault read_fault_11(const XmlElement& fault) {
  SoapFault read;
  if (const XmlElement* code = fault.child(QString(), QStringLiteral("faultcode"))) {
    read.codes.append(code->text_as_name().value_or(XmlName{QString(), code->text()}));
  }
  if (const XmlElement* text = fault.child(QString(), QStringLiteral("faultstring"))) {
    read.reason = text->text();
  }
  return read;
}

}  // namespace

bool SoapFault::not_authorized() const {
  for (const XmlName& code : codes) {
    if (code == XmlName{ns::TER, QStringLiteral("NotAuthorized")}) return true;
  }
  return reason.contains(QLatin1String("not authorized"), Qt::CaseInsensitive) ||
         reason.contains(QLatin1String("authentication"), Qt::CaseInsensitive);
}

SoapAnswer read_soap_answer(const QByteArray& xml) {
  SoapAnswer answer;
  QString problem;
  std::optional<XmlElement> document = XmlElement::parse(xml, &problem);
  if (!document) {
    // The kind is still MALFORMED from its default, so the early returns only have to fill in the
    // problem.
    answer.problem = problem;
    return answer;
  }
  const bool soap12 = document->is(ns::SOAP12, QStringLiteral("Envelope"));
  if (!soap12 && !document->is(ns::SOAP11, QStringLiteral("Envelope"))) {
    answer.problem = QStringLiteral("no SOAP envelope but a <%1> element").arg(document->name());
    return answer;
  }
  const QString& envelope_ns = soap12 ? ns::SOAP12 : ns::SOAP11;
  const XmlElement* body = document->child(envelope_ns, QStringLiteral("Body"));
  if (!body) {
    answer.problem = QStringLiteral("a SOAP envelope without a body");
    return answer;
  }
  const XmlElement* content = body->first_child();
  if (!content) {
    answer.problem = QStringLiteral("an empty SOAP body");
    return answer;
  }
  // The Fault has to be in the envelope's own namespace; one of the other SOAP version would come
  // out as CONTENT.
  if (content->is(envelope_ns, QStringLiteral("Fault"))) {
    answer.kind = SoapAnswer::Kind::FAULT;
    answer.fault = soap12 ? read_fault_12(*content) : read_fault_11(*content);
    return answer;
  }
  answer.kind = SoapAnswer::Kind::CONTENT;
  // A copy is needed because content points into document, which ends with this function.
  answer.content = *content;
  return answer;
}

}  // namespace corvexa::inputs::onvif
