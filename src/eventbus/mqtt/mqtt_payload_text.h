#pragma once
// How the MQTT viewer writes a payload it knows nothing about: one escaped,
// truncated line for its lists and, when the bytes are JSON, the indented
// text for its JSON pane. Any bytes are safe here: binary payloads, broken
// UTF-8 and payloads of many megabytes never reach a widget as they came.

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvexa::eventbus {

// Bytes of a payload a list line shows at most.
inline constexpr qsizetype MQTT_LINE_PAYLOAD_MAX_BYTES = 300;
// Bytes of a payload the viewer keeps for its JSON pane and for copying.
inline constexpr qsizetype MQTT_KEPT_PAYLOAD_MAX_BYTES = 64 * 1024;

// The first max_bytes of the payload as one line: printable UTF-8 as it is,
// tabs and line breaks as \t \r \n, other control bytes and bytes that are
// not UTF-8 as \xNN. When the payload (of total_size bytes, which may exceed
// what was kept) is longer, the line ends with "… (<total_size> bytes)".
QString escaped_payload_line(const QByteArray& payload, qsizetype total_size,
                             qsizetype max_bytes = MQTT_LINE_PAYLOAD_MAX_BYTES);

// The payload as JSON indented by three spaces, or none when it is not JSON
// (a truncated payload is not).
std::optional<QString> payload_as_indented_json(const QByteArray& payload);

}  // namespace corvexa::eventbus
