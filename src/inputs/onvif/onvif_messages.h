#pragma once
// The bodies of the device and media calls the client makes and the reading
// of their answers (the {service}<call>Response element, already checked by
// read_soap_call), apart from the transport so both are tested on their own.
//
// Threads: free functions on plain values; safe from any thread.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "inputs/onvif/soap_request.h"
#include "inputs/onvif/xml_element.h"

namespace corvexa::inputs::onvif {

struct DeviceInformation {
  QString manufacturer;
  QString model;
  QString serial_number;
};

BodyWriter get_system_date_and_time_body();
BodyWriter get_device_information_body();
BodyWriter get_capabilities_body();
BodyWriter get_profiles_body();
// cast: "RTP-Unicast" or "RTP-Multicast"; protocol: "TCP", "UDP", "RTSP" or "HTTP".
BodyWriter get_stream_uri_body(const QString& profile, const QString& cast,
                               const QString& protocol);

// The camera's UTC clock; nullopt when the answer gives no valid UTC time
// (some cameras give only their local time, whose zone cannot be trusted).
std::optional<QDateTime> read_system_date_and_time(const XmlElement& answer);
// Missing fields stay empty: a camera leaving one out still streams.
DeviceInformation read_device_information(const XmlElement& answer);
// The media service's address; empty when the camera names none.
QString read_media_address(const XmlElement& answer);
// The token of every profile, in the camera's order (profiles without one
// cannot be asked for a stream and are left out).
QStringList read_profile_tokens(const XmlElement& answer);
// The stream's URI; empty when the answer holds none.
QString read_stream_uri(const XmlElement& answer);

}  // namespace corvexa::inputs::onvif
