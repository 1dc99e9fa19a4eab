#pragma once
// What a configuration upload did on a device, read from its request log:
// the files sent (PUT or POST under /api/conf/, listings left out), the
// files deleted and the service actions, each in the log's order.

#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace corvexa::test {

struct ConfigBatch {
  QStringList sent;             // names relative to the configuration root
  QStringList sent_by_method;   // "<METHOD> <name>" of the same files
  QStringList deleted;          // names relative to the configuration root
  QStringList service_actions;  // paths under /api/services/ other than GET
};

ConfigBatch config_batch(const QList<QJsonObject>& requests);

}  // namespace corvexa::test
