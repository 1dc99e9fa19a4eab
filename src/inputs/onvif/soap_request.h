#pragma once
// Writes the SOAP 1.2 envelopes the ONVIF client posts: the ONVIF namespaces
// declared once on the envelope, the UsernameToken in the header when there
// is one, and the body the caller writes.
//
// Threads: free functions on plain values; safe from any thread.

#include <QByteArray>
#include <QXmlStreamWriter>
#include <functional>

#include "inputs/onvif/username_token.h"

namespace corvexa::inputs::onvif {

inline constexpr char SOAP_CONTENT_TYPE[] = "application/soap+xml; charset=utf-8";

using BodyWriter = std::function<void(QXmlStreamWriter&)>;

// The whole envelope, UTF-8. `token` null: no security header (the calls a
// camera answers before anyone logged in).
QByteArray write_soap_request(const BodyWriter& body, const UsernameToken* token = nullptr);

}  // namespace corvexa::inputs::onvif
