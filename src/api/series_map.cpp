#include "api/series_map.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "api/authenticated_conn.h"
#include "api/export_line_reader.h"
#include "core/utilities.h"

namespace corvexa::api {
namespace {

constexpr int DEFAULT_CORRECTION = -5;
constexpr qint64 SAMPLES_PER_RANGE = 128;
constexpr qint64 STEP_MULTIPLE = 5;

// As QByteArray::trimmed().isEmpty(), without copying a long line.
bool is_blank(QByteArrayView line) {
  return std::all_of(line.begin(), line.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  });
}

// A run of whole lines of an export answer, read on one thread.
struct Stretch {
  qsizetype begin = 0;
  qsizetype end = 0;     // just past its last line's line break, or the end of the answer
  QList<Series> series;  // one per line that is not blank, in line order
  qsizetype lines = 0;   // lines read, blank ones included
  // What stopped the reading at the line just after the `lines` read, which
  // starts at `failed_at`.
  std::exception_ptr failure;
  qsizetype failed_at = 0;
};

// Stretches of about split.bytes_per_thread that start at line starts.
std::vector<Stretch> stretches_of(const QByteArray& body, const ExportSplit& split) {
  const int threads = split.max_threads > 0 ? split.max_threads
                                            : std::clamp(QThread::idealThreadCount(), 1,
                                                         ExportSplit::DEFAULT_THREADS);
  const qsizetype per_thread = std::max<qsizetype>(split.bytes_per_thread, 1);
  const qsizetype count = std::clamp<qsizetype>(body.size() / per_thread, 1, threads);
  std::vector<Stretch> stretches;
  qsizetype begin = 0;
  for (qsizetype i = 1; i <= count && begin < body.size(); ++i) {
    qsizetype end = body.size();
    if (i < count) {
      const qsizetype line_break = body.indexOf('\n', std::max(begin, body.size() * i / count));
      if (line_break >= 0) end = line_break + 1;
    }
    stretches.push_back(Stretch{begin, end, {}, 0, {}, 0});
    begin = end;
  }
  if (stretches.empty()) stretches.emplace_back();
  return stretches;
}

void read_stretch(const QByteArray& body, Stretch& stretch) {
  ExportLineReader reader;
  qsizetype begin = stretch.begin;
  try {
    while (begin < stretch.end) {
      qsizetype end = body.indexOf('\n', begin);
      if (end < 0 || end > stretch.end) end = stretch.end;
      // Read in place: the rest of the answer is the padding simdjson needs,
      // so only the last line or two are copied.
      const QByteArrayView line(body.constData() + begin, end - begin);
      const bool padded = body.size() - end >= ExportLineReader::PADDING;
      if (!is_blank(line)) stretch.series.append(reader.read(line, stretch.lines + 1, padded));
      ++stretch.lines;
      begin = end + 1;
    }
  } catch (...) {
    stretch.failure = std::current_exception();
    stretch.failed_at = begin;
  }
}

// Rethrows a stretch's failure as reading the whole answer would have thrown
// it: a line's error names its line in the answer, not in the stretch.
[[noreturn]] void fail_as_one_answer(const QByteArray& body, const Stretch& stretch,
                                     qsizetype lines_before) {
  try {
    std::rethrow_exception(stretch.failure);
  } catch (const BadAnswerError&) {
    qsizetype end = body.indexOf('\n', stretch.failed_at);
    if (end < 0) end = body.size();
    const QByteArrayView line(body.constData() + stretch.failed_at, end - stretch.failed_at);
    ExportLineReader().read(line, lines_before + stretch.lines + 1, false);
    throw;  // only if the line read this time, which a pure reading never does
  }
}

}  // namespace

SeriesKey series_key(const LabelSet& labels) { return corvexa::dict_hash(labels); }

const QHash<QString, int>& METRICS_START_TIMES_CORRECTIONS() {
  static const QHash<QString, int> corrections = {
      {QStringLiteral("detection.line_crossing.sum5s_val"), -5},
      {QStringLiteral("detection.objects_in_roi.max5s_val"), -5},
      {QStringLiteral("detection.objects_on_scene.max10s_val"), -10},
  };
  return corrections;
}

int start_time_correction(const QString& metric) {
  return METRICS_START_TIMES_CORRECTIONS().value(metric, DEFAULT_CORRECTION);
}

qint64 range_query_step(qint64 from, qint64 to) {
  // Integer arithmetic keeps the halfway cases exact: a step of
  // (to - from) / 128 is q multiples of 5 and a remainder r of 640ths.
  const qint64 span = to - from;
  const qint64 divisor = SAMPLES_PER_RANGE * STEP_MULTIPLE;
  qint64 multiples = span / divisor;
  const qint64 twice_remainder = 2 * (span % divisor);
  if (twice_remainder > divisor || (twice_remainder == divisor && multiples % 2 != 0)) ++multiples;
  return std::max<qint64>(multiples, 1) * STEP_MULTIPLE;
}

SeriesMap parse_export(const QByteArray& body, const ExportSplit& split) {
  std::vector<Stretch> stretches = stretches_of(body, split);
  {
    std::vector<std::thread> helpers;
    helpers.reserve(stretches.size());
    std::vector<Stretch*> own = {&stretches.front()};
    for (size_t i = 1; i < stretches.size(); ++i) {
      try {
        helpers.emplace_back([&body, &stretch = stretches[i]] { read_stretch(body, stretch); });
      } catch (const std::system_error&) {
        own.push_back(&stretches[i]);  // no thread to be had: read it here
      }
    }
    for (Stretch* stretch : own) read_stretch(body, *stretch);
    for (std::thread& helper : helpers) helper.join();
  }
  // In line order, so that a later line of a series replaces an earlier one
  // and the first line that cannot be read is the one reported.
  SeriesMap map;
  qsizetype lines_before = 0;
  for (Stretch& stretch : stretches) {
    for (Series& series : stretch.series) {
      const SeriesKey key = series_key(series.m);
      map.insert(key, std::move(series));
    }
    if (stretch.failure) fail_as_one_answer(body, stretch, lines_before);
    lines_before += stretch.lines;
  }
  return map;
}

SeriesMap parse_query_range(const QByteArray& body, qint64 step) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError)
    throw BadAnswerError(QStringLiteral("Range query answer is not JSON (%1 at byte %2)")
                             .arg(error.errorString())
                             .arg(error.offset));
  const QJsonValue result =
      document.object().value(QStringLiteral("data"))[QStringLiteral("result")];
  if (!result.isArray())
    throw BadAnswerError(QStringLiteral("Range query answer without data.result"));
  SeriesMap map;
  const qint64 step_ms = step * 1000;
  for (const QJsonValue& entry : result.toArray()) {
    const QJsonObject labels = entry[QStringLiteral("metric")].toObject();
    const QJsonArray values = entry[QStringLiteral("values")].toArray();
    Series series{labels, {}};
    series.v.reserve(values.size());
    for (const QJsonValue& pair : values) {
      const QJsonArray sample = pair.toArray();
      if (sample.size() != 2)
        throw BadAnswerError(QStringLiteral("Range query sample is not a [time, value] pair"));
      // Sample times may carry fractions of a second when `from` does.
      const qint64 end_ms = std::llround(sample.at(0).toDouble() * 1000);
      const QString text = sample.at(1).toString();
      series.v.append(SeriesPoint{end_ms, text.toDouble(), end_ms - step_ms, text});
    }
    map.insert(series_key(labels), std::move(series));
  }
  return map;
}

}  // namespace corvexa::api
