#pragma once
// What the guest operations hand to their result functions. Each is a plain
// value moved to the event-loop thread whole; the receiver owns it from then
// on (an in-memory file included).

#include <QBuffer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <memory>
#include <optional>

#include "api/query_filter.h"
#include "api/series_map.h"

namespace corvexa::api {

// The device record the operation was asked for, with the answer's payload:
// the caller may have several devices' requests under way.
struct RecordItems {
  QJsonObject record;
  QJsonValue items;
};

struct RecordFlag {
  QJsonObject record;
  bool flag = false;
};

// The caller's two times come back with the segments so that it knows which
// range the items cover.
struct SegmentsResult {
  QDateTime from;
  QDateTime to;
  QJsonArray items;
};

// from and to in whole seconds; selected in ms, -1 for none.
struct MetricsResult {
  qint64 from = 0;
  qint64 to = 0;
  qint64 selected = -1;
  std::optional<QueryFilter> filter;
  SeriesMap series;
};

struct RawExportResult {
  qint64 from = 0;
  qint64 to = 0;
  std::optional<QueryFilter> filter;
  QByteArray text;  // one export object per line, as the store sent it
};

// Open for reading, positioned at its start; null for none.
using InMemoryFile = std::shared_ptr<QBuffer>;

}  // namespace corvexa::api

Q_DECLARE_METATYPE(corvexa::api::RecordItems)
Q_DECLARE_METATYPE(corvexa::api::RecordFlag)
Q_DECLARE_METATYPE(corvexa::api::SegmentsResult)
Q_DECLARE_METATYPE(corvexa::api::MetricsResult)
Q_DECLARE_METATYPE(corvexa::api::RawExportResult)
