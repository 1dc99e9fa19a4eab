#pragma once
// What the dashboard reads of one stored alert record: its identity, its
// tags, the attachment to play, and the texts as the table and the details
// show them. Pure functions over QSqlRecord and text; any thread.

#include <QJsonObject>
#include <QSqlRecord>
#include <QString>
#include <optional>

namespace corvexa::dashboards {

// (created_timestamp, serial_number): what identifies a record in the store.
struct AlertKey {
  double created_timestamp = 0;
  QString serial;
  bool operator==(const AlertKey&) const = default;
  bool is_valid() const { return !serial.isEmpty(); }
};

AlertKey alert_key(const QSqlRecord& record);
// is_read 0 or empty.
bool is_unread(const QSqlRecord& record);
int attachment_state(const QSqlRecord& record);
int favourite(const QSqlRecord& record);
// The alert_tags JSON object; empty for no, empty or broken tags.
QJsonObject alert_tags(const QSqlRecord& record);

// dd.MM.yyyy hh:mm:ss of a stored date-time (ISO 8601 text); the text as it
// is when it is no date-time.
QString display_date_time(const QVariant& stored);

// Every pair of consecutive line breaks becomes one, in one pass, so that
// templates that separate lines by blank lines read as plain lines.
QString reduce_double_line_breaks(const QString& message);

// The first local attachment (a JSON array of paths) whose name ends in
// ".mp4" or ".mkv" in any letter case; none without one.
std::optional<QString> first_playable_attachment(const QString& local_attachments_json);
// The first local attachment that is a picture (.jpg, .jpeg, .png); shown
// when an alert has no clip.
std::optional<QString> first_picture_attachment(const QString& local_attachments_json);

// The item the live and archive openers take for the alert's device
// connection: id, type, stream, name and an empty group_name.
QJsonObject video_item(const QString& connection_id, const QString& connection_name,
                       const QString& type, const QString& stream);

}  // namespace corvexa::dashboards
