/*
 * Builds the text reported after a batch upload and picks out the service outputs to fetch. Both
 * upload reports start with an overall header and share one helper, which looks up each batch name
 * among the statuses the device returned. The variant with deletions puts its delete lines between
 * the two.
 */
#include "config/upload_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvexa::config {

namespace {

QString header(bool all_succeeded) {
  return all_succeeded ? QStringLiteral("OK device reconfiguration")
                       : QStringLiteral("ERROR device reconfiguration");
}

// The upload lines in batch order; `format` gets the status and the name.
QStringList upload_lines(const QStringList& names, const QMap<QString, int>& statuses,
                         const QString& format) {
  QStringList sent;
  QStringList not_sent;
  for (const QString& name : names) {
    const auto it = statuses.constFind(name);
    // The number is filled in before the name, so a "%1" inside a name is never taken for a
    // placeholder.
    if (it == statuses.constEnd())
      not_sent << QStringLiteral("not sent %1").arg(name);
    else
      sent << format.arg(*it).arg(name);
  }
  // Names without a status move behind the sent ones: for a, b, c with no status for a, the order
  // is b, c, a.
  return sent + not_sent;
}

}  // namespace

QStringList batch_upload_report(const QStringList& names, const api::BatchUploadResult& result) {
  return QStringList{header(result.all_succeeded)} +
         upload_lines(names, result.upload_statuses, QStringLiteral("%1 %2"));
}

QStringList batch_upload_with_delete_report(const QStringList& names,
                                            const api::BatchUploadWithDeleteResult& result) {
  QStringList lines{header(result.all_succeeded)};
  // QMap iterates by key, so the deletions come sorted by name.
  for (auto it = result.delete_statuses.cbegin(); it != result.delete_statuses.cend(); ++it)
    lines << QStringLiteral("delete status(%1) %2").arg(it.value()).arg(it.key());
  return lines +
         upload_lines(names, result.upload_statuses, QStringLiteral("upload status(%1) %2"));
}

QList<QPair<QString, QString>> accepted_service_outputs(
    const QMap<QString, api::ServiceActionResult>& results) {
  QList<QPair<QString, QString>> accepted;
  for (auto it = results.cbegin(); it != results.cend(); ++it) {
    const api::ServiceActionResult& action = it.value();
    // An OK with a missing or empty request id is skipped, as it gives nothing to fetch an output
    // by.
    if (action.status == QLatin1String("OK") && action.request_id && !action.request_id->isEmpty())
      accepted.append({it.key(), *action.request_id});
  }
  return accepted;
}

QString service_output_text(const std::optional<QJsonValue>& output) {
  // A missing output becomes JSON null and takes the scalar path at the end.
  const QJsonValue value = output.value_or(QJsonValue(QJsonValue::Null));
  if (value.isObject())
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented))
        .trimmed();
  if (value.isArray())
    return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented))
        .trimmed();
  // A scalar: its text inside a one-element array, without the brackets.
  const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  // For null, "[null]" has 6 bytes, and taking 4 from index 1 leaves "null".
  return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

}  // namespace corvexa::config
