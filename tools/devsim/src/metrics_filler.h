#pragma once

#include <QByteArray>
#include <QString>

namespace corvexa::devsim {

class DeviceCatalog;

// Imports a plausible history of detection metrics into the time-series
// store, one point per minute and series, consistent with the pipelines,
// inputs, regions and lines of the configuration tree.
class MetricsFiller {
public:
  MetricsFiller(const DeviceCatalog& catalog, QString store_url);

  QByteArray import_lines(int days, qint64 now_ms) const;
  // Sends the history and asks the store to make it searchable; false when the
  // store refused or could not be reached.
  bool fill(int days) const;

private:
  const DeviceCatalog& catalog_;
  QString store_url_;
};

}  // namespace corvexa::devsim
