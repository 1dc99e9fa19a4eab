#pragma once
// Small helpers nearly every subsystem calls: identifiers, record hashing,
// temporary names, the version text and the notification sounds delivered
// with the program.

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>

namespace corvexa {

// Runtime data beside the binary; the program runs with its installation
// folder as working directory.
inline constexpr const char* APPLICATION_FOLDER = "app";
QString application_path(const QString& relative);

// A new time-based (version 1) UUID, canonical 36-character form.
QString track_uuid();

// Order-independent hash of a record's (key, value) pairs. Equal records hash
// equal within one run; the value is never stored. Values must be scalars:
// throws std::invalid_argument for arrays and objects.
double dict_hash(const QJsonObject& record);

// The temporary folder joined with 10 random letters and digits; not created.
QString generate_temp_filename();

// First line, trimmed, of the file `version` in the working directory.
std::optional<QString> get_version_info();

// Sound name (file name without extension) to path, from app/sounds/notifications.
QMap<QString, QString> get_notification_sounds();

}  // namespace corvexa
