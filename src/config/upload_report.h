#pragma once
// The journal lines of a finished batch upload. Besides the device's status of
// every file it was sent, each file of the batch that was never sent (the
// device refused an earlier one) gets its own line, so the user knows exactly
// what is on the device and what is not.

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "api/oper_shared.h"

namespace corvexa::config {

// "OK device reconfiguration" or "ERROR device reconfiguration", then
// "<status> <name>" per file sent, then "not sent <name>" per file that was not.
QStringList batch_upload_report(const QStringList& names, const api::BatchUploadResult& result);

// As above with "delete status(<status>) <name>" per deletion attempted, then
// "upload status(<status>) <name>" per file sent.
QStringList batch_upload_with_delete_report(const QStringList& names,
                                            const api::BatchUploadWithDeleteResult& result);

// (service, output request id) of every action the device accepted, in
// service order: their outputs are fetched and journaled.
QList<QPair<QString, QString>> accepted_service_outputs(
    const QMap<QString, api::ServiceActionResult>& results);

// An action's output as JSON text indented by four spaces; "null" for none.
QString service_output_text(const std::optional<QJsonValue>& output);

}  // namespace corvexa::config
