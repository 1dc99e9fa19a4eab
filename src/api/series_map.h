#pragma once
// The samples the metric queries produce, and the conversions from the
// time-series store's answers into them.
//
// A series map is keyed by the label-set key (dict_hash of the label set), so
// two answers naming the same series in a different label order meet in one
// entry. Every point carries its own start time: the timeline draws a sample
// as the interval it was measured over, not as an instant.
//
// Threads: plain values and pure functions; built on pool threads and handed
// over whole to the event-loop thread.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

namespace corvexa::api {

// Label name -> value of one series; always holds __name__.
using LabelSet = QJsonObject;
// Stable within one run only: never store it.
using SeriesKey = double;

SeriesKey series_key(const LabelSet& labels);

struct SeriesPoint {
  qint64 end_ms = 0;
  double value = 0;  // exports: the number sent; range queries: `text` parsed
  qint64 start_ms = 0;
  // Range queries: the value exactly as the store sent it (readers that need
  // the store's own rounding use it); empty for exported samples.
  QString text;

  bool operator==(const SeriesPoint&) const = default;
};

struct Series {
  LabelSet m;
  QList<SeriesPoint> v;  // in time order

  bool operator==(const Series&) const = default;
};

using SeriesMap = QHash<SeriesKey, Series>;

// Length in seconds (negative) of the aggregation window that ends at a
// metric's sample time; metrics not listed aggregate over 5 s.
const QHash<QString, int>& METRICS_START_TIMES_CORRECTIONS();
int start_time_correction(const QString& metric);

// The step of a range query over [from, to] (seconds): the range split into
// 128 samples, rounded to a multiple of 5 s, halves to the even multiple; at
// least 5 s, since the store refuses a zero step (ranges under 320 s).
qint64 range_query_step(qint64 from, qint64 to);

// How parse_export shares a long answer among threads: one stretch of whole
// lines per `bytes_per_thread`, on at most `max_threads` threads, the
// caller's among them (0: as many as the machine has cores, up to
// DEFAULT_THREADS). An hour of a busy device's samples is read on one.
struct ExportSplit {
  static constexpr int DEFAULT_THREADS = 4;
  qsizetype bytes_per_thread = 4'000'000;
  int max_threads = 0;
};

// An export answer (one JSON object per line: metric, values, timestamps in
// ms) as a series map; a later line of the same series replaces the earlier
// one. Throws BadAnswerError at the first line that cannot be read, the same
// however the answer was split. Each line is read by ExportLineReader
// (simdjson for the store's own shape).
SeriesMap parse_export(const QByteArray& body, const ExportSplit& split = {});

// A query_range answer, each sample covering the `step` seconds that end at
// its time. Throws BadAnswerError when the answer is not one.
SeriesMap parse_query_range(const QByteArray& body, qint64 step);

}  // namespace corvexa::api

Q_DECLARE_METATYPE(corvexa::api::SeriesMap)
