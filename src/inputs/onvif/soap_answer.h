#pragma once
// Reads a SOAP answer (1.2, or 1.1 from older firmware): either the first
// element of its Body or the Fault it carries, with the fault's codes read
// as qualified names against the answer's own namespace declarations.
//
// Threads: plain values and a free function; safe from any thread.

#include <QByteArray>
#include <QList>
#include <QString>

#include "inputs/onvif/xml_element.h"

namespace corvexa::inputs::onvif {

struct SoapFault {
  // The Code's Value first, then each Subcode's Value, outermost first.
  QList<XmlName> codes;
  QString reason;  // the first Reason text (1.1: faultstring)

  // A refused UsernameToken, by the ONVIF subcode at any depth or by a
  // reason that says so (firmware that sends only the generic Sender code).
  bool not_authorized() const;
};

struct SoapAnswer {
  enum class Kind { CONTENT, FAULT, MALFORMED };
  Kind kind = Kind::MALFORMED;
  XmlElement content;  // CONTENT: the Body's first element
  SoapFault fault;     // FAULT
  QString problem;     // MALFORMED: what is wrong with the answer
};

SoapAnswer read_soap_answer(const QByteArray& xml);

}  // namespace corvexa::inputs::onvif
