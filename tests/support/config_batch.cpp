/*
 * Sorts logged requests into uploads, deletions and service actions in a single pass, which keeps
 * their order and any repeats.
 */
#include "support/config_batch.h"

namespace corvexa::test {

ConfigBatch config_batch(const QList<QJsonObject>& requests) {
  static const QString CONF = QStringLiteral("/api/conf/");
  ConfigBatch batch;
  for (const QJsonObject& request : requests) {
    const QString path = request["path"].toString();
    const QString method = request["method"].toString();
    if (path.startsWith(QLatin1String("/api/services/")) && method != QLatin1String("GET"))
      batch.service_actions << path;
    // Service requests end here too, added above or not; from here on, /api/conf/net.json counts
    // as net.json.
    if (!path.startsWith(CONF) || path.endsWith(QLatin1String("/list"))) continue;
    const QString name = path.mid(CONF.size());
    if (method == QLatin1String("PUT") || method == QLatin1String("POST")) {
      batch.sent << name;
      batch.sent_by_method << method + " " + name;
    } else if (method == QLatin1String("DELETE")) {
      batch.deleted << name;
    }
  }
  return batch;
}

}  // namespace corvexa::test
