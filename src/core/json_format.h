#pragma once
// The one JSON text form of the settings folder's files: compact, on one line,
// ", " between items and ": " after keys, plain ASCII with everything else
// escaped as \uXXXX. Reading accepts any valid JSON.

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace corvexa {

QByteArray to_settings_json(const QJsonValue& value);

// Parses a whole JSON document. On failure returns false and puts a message
// naming the line, column and Qt's reason into `error`.
bool parse_json(const QByteArray& text, QJsonValue& out, QString& error);

}  // namespace corvexa
