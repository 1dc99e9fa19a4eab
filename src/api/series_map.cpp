#include "api/series_map.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <cmath>

#include "api/authenticated_conn.h"
#include "core/utilities.h"

namespace corvexa::api {
namespace {

constexpr int DEFAULT_CORRECTION = -5;
constexpr qint64 SAMPLES_PER_RANGE = 128;
constexpr qint64 STEP_MULTIPLE = 5;

QString line_error(qsizetype line_number, const QString& what) {
  return QStringLiteral("Export line %1: %2").arg(line_number).arg(what);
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

SeriesMap parse_export(const QByteArray& body) {
  SeriesMap map;
  const QString metric_key = QStringLiteral("metric");
  const QString values_key = QStringLiteral("values");
  const QString timestamps_key = QStringLiteral("timestamps");
  const QString name_key = QStringLiteral("__name__");
  qsizetype line_number = 0;
  qsizetype begin = 0;
  while (begin < body.size()) {
    qsizetype end = body.indexOf('\n', begin);
    if (end < 0) end = body.size();
    ++line_number;
    // The line is parsed in place: the body outlives the raw view.
    const QByteArray line = QByteArray::fromRawData(body.constData() + begin, end - begin);
    begin = end + 1;
    if (line.trimmed().isEmpty()) continue;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
      throw BadAnswerError(
          line_error(line_number,
                     QStringLiteral("not a JSON object (%1 at byte %2)")
                         .arg(error.error == QJsonParseError::NoError ? QStringLiteral("no object")
                                                                      : error.errorString())
                         .arg(error.offset)));
    const QJsonObject object = document.object();
    const QJsonObject labels = object.value(metric_key).toObject();
    const QJsonArray values = object.value(values_key).toArray();
    const QJsonArray timestamps = object.value(timestamps_key).toArray();
    if (values.size() != timestamps.size())
      throw BadAnswerError(line_error(
          line_number,
          QStringLiteral("%1 values for %2 timestamps").arg(values.size()).arg(timestamps.size())));
    const qint64 correction_ms =
        qint64(start_time_correction(labels.value(name_key).toString())) * 1000;
    Series series{labels, {}};
    series.v.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
      const qint64 time = timestamps.at(i).toInteger();
      series.v.append(SeriesPoint{time, values.at(i).toDouble(), time + correction_ms, {}});
    }
    map.insert(series_key(labels), std::move(series));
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
