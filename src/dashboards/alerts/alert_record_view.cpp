/*
 * Turns the columns of a stored alert record into the values and texts that the alert views use.
 * Fields are read by name and converted leniently, so null or malformed values end in a plain
 * default such as 0, an empty object or the unchanged text instead of an error. The attachment
 * lookups share one search and differ in the file endings they accept.
 */
#include "dashboards/alerts/alert_record_view.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

namespace corvexa::dashboards {

// A null serial number becomes an empty string, which makes the key invalid. Keys compare the
// timestamp as an exact double, so both sides must come from the same stored value.
AlertKey alert_key(const QSqlRecord& record) {
  return {record.value(QStringLiteral("created_timestamp")).toDouble(),
          record.value(QStringLiteral("serial_number")).toString()};
}

bool is_unread(const QSqlRecord& record) {
  const QVariant value = record.value(QStringLiteral("is_read"));
  // Text that is not a number also converts to 0 and therefore counts as unread.
  return value.isNull() || value.toString().isEmpty() || value.toInt() == 0;
}

int attachment_state(const QSqlRecord& record) {
  return record.value(QStringLiteral("attachments_status")).toInt();
}

int favourite(const QSqlRecord& record) {
  return record.value(QStringLiteral("is_favorite")).toInt();
}

QJsonObject alert_tags(const QSqlRecord& record) {
  const QString text = record.value(QStringLiteral("alert_tags")).toString();
  if (text.isEmpty()) return {};
  // Text that does not parse, or whose top level is not an object, gives an empty object here.
  return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString display_date_time(const QVariant& stored) {
  const QString text = stored.toString();
  // A value that already is a date-time is used directly, others are parsed as text. For example,
  // "2024-03-05T14:07:09.250" becomes "05.03.2024 14:07:09", without the milliseconds.
  QDateTime moment = stored.typeId() == QMetaType::QDateTime
                         ? stored.toDateTime()
                         : QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!moment.isValid()) moment = QDateTime::fromString(text, Qt::ISODate);
  if (!moment.isValid()) return text;
  return moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString reduce_double_line_breaks(const QString& message) {
  QString reduced = message;
  // Replaced text is not scanned again: four line breaks become two, and three also become two.
  return reduced.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
}

namespace {

std::optional<QString> first_attachment_ending(const QString& local_attachments_json,
                                               const QStringList& suffixes) {
  const QJsonArray files = QJsonDocument::fromJson(local_attachments_json.toUtf8()).array();
  // The order of the files decides, not that of the suffixes: ["a.MKV", "b.mp4"] gives "a.MKV"
  // although ".mp4" is listed first. Entries that are not strings read as empty and match nothing.
  for (const QJsonValue& file : files) {
    const QString path = file.toString();
    for (const QString& suffix : suffixes)
      if (path.endsWith(suffix, Qt::CaseInsensitive)) return path;
  }
  return std::nullopt;
}

}  // namespace

std::optional<QString> first_playable_attachment(const QString& local_attachments_json) {
  return first_attachment_ending(local_attachments_json, {".mp4", ".mkv"});
}

std::optional<QString> first_picture_attachment(const QString& local_attachments_json) {
  return first_attachment_ending(local_attachments_json, {".jpg", ".jpeg", ".png"});
}

QJsonObject video_item(const QString& connection_id, const QString& connection_name,
                       const QString& type, const QString& stream) {
  return {{"id", connection_id},
          {"type", type},
          {"stream", stream},
          {"name", connection_name},
          {"group_name", QString()}};
}

}  // namespace corvexa::dashboards
