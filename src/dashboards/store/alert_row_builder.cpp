/*
 * Checks a device's alert record member by member and, if everything fits, lays it out as one row
 * of values. build stops at the first check that fails, writes the reason to the caller's string
 * and returns none, so a row is only ever made from a record that passed them all. Absent or null
 * texts, tags and attachments are accepted as empty, while a wrong type or an excessive size is
 * refused. The timestamp is the one member that must be present.
 */
#include "dashboards/store/alert_row_builder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

#include "dashboards/store/alert_attachment_status.h"

namespace corvexa::dashboards {
namespace {

// A member that must be text when present: its text, or none for another type.
std::optional<QString> optional_text(const QJsonObject& record, const char* name) {
  const QJsonValue value = record.value(QLatin1String(name));
  // Missing and null both become empty text, so none is left to mean a wrong type, such as a
  // number.
  if (value.isUndefined() || value.isNull()) return QString();
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

QString compact(const QJsonDocument& document) {
  return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

}  // namespace

QDateTime AlertRowBuilder::created_at(double created_timestamp) {
  // Truncation drops the milliseconds: 1999 becomes 1.999 and then second 1.
  return QDateTime::fromSecsSinceEpoch(qint64(std::trunc(created_timestamp / 1000.0)));
}

std::optional<AlertRow> AlertRowBuilder::build(const QString& serial, const QString& device_name,
                                               const QJsonObject& record,
                                               const QDateTime& received_at, QString* problem) {
  // `problem` is written without a check, so it must point to a string; on success it is left
  // untouched.
  const auto refuse = [&](const QString& why) -> std::optional<AlertRow> {
    *problem = why;
    return std::nullopt;
  };
  const QJsonValue ts = record.value(QLatin1String("_data_ts"));
  if (!ts.isDouble()) return refuse(QStringLiteral("no numeric _data_ts"));
  const double created_timestamp = ts.toDouble();
  // The range is checked before created_at converts the number to qint64, a conversion that is
  // undefined for values that do not fit. Both 0 and MAX_TIMESTAMP itself pass.
  if (!std::isfinite(created_timestamp) || created_timestamp < 0 ||
      created_timestamp > MAX_TIMESTAMP) {
    return refuse(QStringLiteral("_data_ts out of range"));
  }
  const auto title = optional_text(record, "title");
  const auto message = optional_text(record, "message");
  const auto alert_type = optional_text(record, ALERT_CATEGORY_MEMBER);
  if (!title || !message || !alert_type)
    return refuse(QStringLiteral("title, message or category is not text"));
  if (title->size() > MAX_TITLE || message->size() > MAX_MESSAGE ||
      alert_type->size() > MAX_ALERT_TYPE) {
    return refuse(QStringLiteral("title, message or category too long"));
  }

  const QJsonValue data = record.value(QLatin1String("_data"));
  if (!data.isUndefined() && !data.isNull() && !data.isObject())
    return refuse(QStringLiteral("_data is not an object"));
  // toObject gives an empty object when _data is absent or null, so both members then read as
  // undefined and pass the checks below.
  const QJsonValue tags = data.toObject().value(QLatin1String("tags"));
  const QJsonValue attachments = data.toObject().value(QLatin1String("attachments"));
  if (!tags.isUndefined() && !tags.isNull() && !tags.isObject())
    return refuse(QStringLiteral("tags is not an object"));
  if (!attachments.isUndefined() && !attachments.isNull() && !attachments.isArray())
    return refuse(QStringLiteral("attachments is not a list"));
  const QJsonArray attachment_list = attachments.toArray();
  if (attachment_list.size() > MAX_ATTACHMENTS)
    return refuse(QStringLiteral("too many attachments"));
  for (const QJsonValue& path : attachment_list) {
    if (!path.isString() || path.toString().isEmpty())
      return refuse(QStringLiteral("an attachment path is not text"));
  }
  // An empty tags object is stored as "{}", but missing tags and an empty attachment list are
  // stored as empty text. The size limit applies to this serialized form.
  const QString tags_text = tags.isObject() ? compact(QJsonDocument(tags.toObject())) : QString();
  const QString attachments_text =
      attachment_list.isEmpty() ? QString() : compact(QJsonDocument(attachment_list));
  if (tags_text.size() > MAX_JSON_TEXT || attachments_text.size() > MAX_JSON_TEXT)
    return refuse(QStringLiteral("tags or attachments too long"));

  const AlertAttachmentStatus status =
      attachment_list.isEmpty() ? AlertAttachmentStatus::NONE : AlertAttachmentStatus::WAITING;
  // These nulls keep their type, so a value not yet known still says whether it is a number or
  // text.
  const QVariant null_double{QMetaType::fromType<double>()};
  const QVariant null_text{QMetaType::fromType<QString>()};
  AlertRow row;
  row.created_timestamp = created_timestamp;
  row.serial_number = serial;
  // The values carry no column names, so their order alone gives them meaning; inserting or moving
  // one shifts all that follow.
  row.values = {created_timestamp,
                serial,
                device_name,
                *title,
                *message,
                *alert_type,
                tags_text,
                received_at,
                created_at(created_timestamp),
                int(status),
                attachments_text,
                0,
                null_double,
                null_double,
                null_text,
                null_text,
                0,
                0};
  return row;
}

}  // namespace corvexa::dashboards
