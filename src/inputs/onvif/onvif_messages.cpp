/*
 * Builds request bodies as functions that write into an XML stream later, and reads values back
 * out of parsed answers. Requests and answers mix two namespaces: a call's own elements lie in the
 * service's namespace, the shared types nested inside them in the common schema namespace, and a
 * lookup under the wrong one finds nothing. Readers turn a missing element into an empty value or
 * nullopt and leave it to the caller whether that matters.
 */
#include "inputs/onvif/onvif_messages.h"

#include "inputs/onvif/onvif_namespaces.h"

namespace corvexa::inputs::onvif {
namespace {

BodyWriter empty_request(const QString& service_ns, const QString& operation) {
  // The names are captured by value, because the writer runs after this function has returned.
  return [service_ns, operation](QXmlStreamWriter& writer) {
    writer.writeEmptyElement(service_ns, operation);
  };
}

QString text_of(const XmlElement* parent, const QString& name) {
  // Accepts a null parent, so callers can chain lookups without checking each step; a missing
  // element and an empty one give the same result.
  const XmlElement* element = parent ? parent->child(ns::SCHEMA, name) : nullptr;
  return element ? element->text() : QString();
}

std::optional<int> number_of(const XmlElement* parent, const QString& name) {
  // Missing or non-numeric text becomes nullopt, which keeps an absent field apart from a real
  // zero: "00" gives 0, an empty text gives nullopt.
  bool ok = false;
  const int value = text_of(parent, name).toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

BodyWriter get_system_date_and_time_body() {
  return empty_request(ns::DEVICE, QStringLiteral("GetSystemDateAndTime"));
}

BodyWriter get_device_information_body() {
  return empty_request(ns::DEVICE, QStringLiteral("GetDeviceInformation"));
}

BodyWriter get_capabilities_body() {
  return [](QXmlStreamWriter& writer) {
    writer.writeStartElement(ns::DEVICE, QStringLiteral("GetCapabilities"));
    // "All" rather than "Media": some firmware refuses a single category.
    writer.writeTextElement(ns::DEVICE, QStringLiteral("Category"), QStringLiteral("All"));
    writer.writeEndElement();
  };
}

BodyWriter get_profiles_body() { return empty_request(ns::MEDIA, QStringLiteral("GetProfiles")); }

BodyWriter get_stream_uri_body(const QString& profile, const QString& cast,
                               const QString& protocol) {
  return [profile, cast, protocol](QXmlStreamWriter& writer) {
    writer.writeStartElement(ns::MEDIA, QStringLiteral("GetStreamUri"));
    writer.writeStartElement(ns::MEDIA, QStringLiteral("StreamSetup"));
    // Stream and Transport are schema elements inside the media service's StreamSetup, so the
    // namespace switches here; ProfileToken below goes back to the media one.
    writer.writeTextElement(ns::SCHEMA, QStringLiteral("Stream"), cast);
    writer.writeStartElement(ns::SCHEMA, QStringLiteral("Transport"));
    writer.writeTextElement(ns::SCHEMA, QStringLiteral("Protocol"), protocol);
    writer.writeEndElement();  // Transport
    writer.writeEndElement();  // StreamSetup
    writer.writeTextElement(ns::MEDIA, QStringLiteral("ProfileToken"), profile);
    writer.writeEndElement();  // GetStreamUri
  };
}

std::optional<QDateTime> read_system_date_and_time(const XmlElement& answer) {
  const XmlElement* settings = answer.child(ns::DEVICE, QStringLiteral("SystemDateAndTime"));
  const XmlElement* utc =
      settings ? settings->child(ns::SCHEMA, QStringLiteral("UTCDateTime")) : nullptr;
  if (!utc) return std::nullopt;
  const XmlElement* date = utc->child(ns::SCHEMA, QStringLiteral("Date"));
  const XmlElement* time = utc->child(ns::SCHEMA, QStringLiteral("Time"));
  const auto year = number_of(date, QStringLiteral("Year"));
  const auto month = number_of(date, QStringLiteral("Month"));
  const auto day = number_of(date, QStringLiteral("Day"));
  const auto hour = number_of(time, QStringLiteral("Hour"));
  const auto minute = number_of(time, QStringLiteral("Minute"));
  const auto second = number_of(time, QStringLiteral("Second"));
  // Every field has to be present before the dereferences below. Midnight's hour of 0 passes,
  // since this tests the optionals and not their values.
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  const QDate calendar_day(*year, *month, *day);
  const QTime clock_time(*hour, *minute, *second);
  // Refuses numbers that form no real date or time, such as 31 February, hour 24 or second 60;
  // get_streams() then uses this computer's clock.
  if (!calendar_day.isValid() || !clock_time.isValid()) return std::nullopt;
  return QDateTime(calendar_day, clock_time, Qt::UTC);
}

DeviceInformation read_device_information(const XmlElement& answer) {
  // These fields sit directly in the device namespace, so text_of(), which searches the schema
  // namespace, would not find them.
  const auto field = [&answer](const QString& name) {
    const XmlElement* element = answer.child(ns::DEVICE, name);
    return element ? element->text() : QString();
  };
  return {field(QStringLiteral("Manufacturer")), field(QStringLiteral("Model")),
          field(QStringLiteral("SerialNumber"))};
}

QString read_media_address(const XmlElement& answer) {
  const XmlElement* capabilities = answer.child(ns::DEVICE, QStringLiteral("Capabilities"));
  const XmlElement* media =
      capabilities ? capabilities->child(ns::SCHEMA, QStringLiteral("Media")) : nullptr;
  // media may be null here; text_of() turns that into the empty address for which get_streams()
  // falls back to the device service.
  return text_of(media, QStringLiteral("XAddr"));
}

QStringList read_profile_tokens(const XmlElement& answer) {
  QStringList tokens;
  for (const XmlElement* profile : answer.children(ns::MEDIA, QStringLiteral("Profiles"))) {
    const QString token = profile->attribute(QStringLiteral("token"));
    if (!token.isEmpty()) tokens.append(token);
  }
  return tokens;
}

QString read_stream_uri(const XmlElement& answer) {
  return text_of(answer.child(ns::MEDIA, QStringLiteral("MediaUri")), QStringLiteral("Uri"));
}

}  // namespace corvexa::inputs::onvif
