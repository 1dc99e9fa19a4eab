/*
 * Turns export lines into series by two routes that have to agree. read tries simdjson first; when
 * a check on that route gives nullopt, the same line goes to QJsonDocument, and only that route
 * throws BadAnswerError. The helpers of the first route therefore give up on a doubtful line
 * instead of settling its meaning themselves. Both routes shift the timestamps by the same
 * correction, taken from the metric's name, so the labels must be read before the points.
 */
#include "api/export_line_reader.h"

#include <simdjson.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <string_view>

#include "api/authenticated_conn.h"

namespace corvexa::api {
namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// The header states PADDING without including simdjson, so the build stops here if the library
// needs more than those 64 bytes.
static_assert(ExportLineReader::PADDING >= qsizetype(simdjson::SIMDJSON_PADDING));

QString line_error(qsizetype line_number, const QString& what) {
  return QStringLiteral("Export line %1: %2").arg(line_number).arg(what);
}

// The factor 1000 brings the correction to the milliseconds of the timestamps, and the cast comes
// first so that the product is 64 bits wide. A correction of -60 gives -60000. Without a
// `__name__` label the name passed on is empty.
qint64 correction_ms(const LabelSet& labels) {
  return qint64(start_time_correction(labels.value(QLatin1String("__name__")).toString())) * 1000;
}

QString text_of(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// A value as QJsonValue::toDouble gives it for the same text (null, booleans
// and strings read as 0). False for what only QJsonDocument can decide: a
// zero written as a fraction ("-0.0" reads as +0 there, "1e-400" is refused
// there, simdjson gives 0 or -0 for both) and nested arrays or objects (whose
// numbers need the same care).
bool value_of(element item, double& value) {
  switch (item.type()) {
    case element_type::INT64: value = double(item.get_int64().value_unsafe()); return true;
    case element_type::UINT64: value = double(item.get_uint64().value_unsafe()); return true;
    // A zero that simdjson reads as a double sends the whole line to Qt, while a plain 0 comes in
    // as an integer and is taken above.
    case element_type::DOUBLE: value = item.get_double().value_unsafe(); return value != 0;
    case element_type::NULL_VALUE:
    case element_type::BOOL:
    case element_type::STRING: value = 0; return true;
    case element_type::ARRAY:
    case element_type::OBJECT: return false;
  }
  return false;
}

// The label set, when every label is a string; a repeated label keeps its
// last value, as in QJsonDocument.
std::optional<LabelSet> labels_of(object metric) {
  LabelSet labels;
  for (const auto [name, value] : metric) {
    std::string_view text;
    // get returns an error code, so a true result means the label is not a string.
    if (value.get_string().get(text)) return std::nullopt;
    labels.insert(text_of(name), text_of(text));
  }
  return labels;
}

// The three fields, each at most once and nothing besides them.
struct Fields {
  std::optional<object> metric;
  std::optional<array> values;
  std::optional<array> timestamps;
};

template <class T>
bool take_once(element value, std::optional<T>& field) {
  T taken;
  // A field that is already set refuses the line, even if the repeated value is the same; a value
  // of the wrong JSON type makes get return an error and refuses it too.
  if (field || value.get(taken)) return false;
  field = taken;
  return true;
}

std::optional<Fields> fields_of(element root) {
  object line;
  if (root.get_object().get(line)) return std::nullopt;
  Fields fields;
  for (const auto [key, value] : line) {
    // Stays false for a key that matches no branch, so a single extra field is enough to leave the
    // line to Qt.
    bool taken = false;
    if (key == "metric") {
      taken = take_once(value, fields.metric);
    } else if (key == "values") {
      taken = take_once(value, fields.values);
    } else if (key == "timestamps") {
      taken = take_once(value, fields.timestamps);
    }
    if (!taken) return std::nullopt;
  }
  return fields;
}

// Points of equal counts of values and timestamps; a difference in counts
// is QJsonDocument's to report.
std::optional<QList<SeriesPoint>> points_of(const std::optional<array>& values,
                                            const std::optional<array>& timestamps,
                                            qint64 correction) {
  QList<SeriesPoint> points;
  if (!values || !timestamps) {
    // Qt reads a missing array as an empty one. Missing beside empty is thus a series without
    // points, but missing beside a filled array is a difference in counts, which the other route
    // has to report.
    if ((values && values->size() > 0) || (timestamps && timestamps->size() > 0))
      return std::nullopt;
    return points;
  }
  // simdjson caps size() at 0xFFFFFF, so it only sets the capacity here; the iterators decide
  // whether the counts match.
  points.reserve(qsizetype(values->size()));
  auto value_it = values->begin();
  auto time_it = timestamps->begin();
  const auto values_end = values->end();
  const auto times_end = timestamps->end();
  for (; value_it != values_end && time_it != times_end; ++value_it, ++time_it) {
    double value = 0;
    int64_t time = 0;
    if (!value_of(*value_it, value) || (*time_it).get_int64().get(time)) return std::nullopt;
    // With a correction of -60000, a time of 1700000060000 is kept as it is and gives the start
    // time 1700000000000.
    points.append(SeriesPoint{time, value, time + correction, {}});
  }
  // One iterator short of its end means that one array is longer than the other.
  if (value_it != values_end || time_it != times_end) return std::nullopt;
  return points;
}

}  // namespace

struct ExportLineReader::Parser {
  simdjson::dom::parser dom;
};

ExportLineReader::ExportLineReader() : parser_(std::make_unique<Parser>()) {}

// Defaulted here, not in the header, because unique_ptr needs the complete Parser to delete it.
ExportLineReader::~ExportLineReader() = default;

Series ExportLineReader::read(QByteArrayView line, qsizetype line_number, bool padded) {
  if (std::optional<Series> series = read_store_shape(line, padded)) return std::move(*series);
  return read_with_qt(line, line_number);
}

std::optional<Series> ExportLineReader::read_store_shape(QByteArrayView line, bool padded) {
  const char* data = line.data();
  // The buffer is a member, so its memory can serve the next unpadded line; the bytes after the
  // copied line need no set value.
  if (!padded) {
    padded_.resize(line.size() + PADDING);
    std::copy(line.begin(), line.end(), padded_.begin());
    data = padded_.constData();
  }
  element root;
  // The false tells simdjson not to make its own padded copy, so it may read past the line's end.
  // The elements point into the parser's buffers and hold only until its next parse, which is why
  // labels and points are copied out before returning.
  if (parser_->dom.parse(data, size_t(line.size()), false).get(root)) return std::nullopt;
  const std::optional<Fields> fields = fields_of(root);
  if (!fields) return std::nullopt;
  // A line without `metric` is not refused: it gets an empty label set, as it does in
  // read_with_qt.
  std::optional<LabelSet> labels = fields->metric ? labels_of(*fields->metric) : LabelSet();
  if (!labels) return std::nullopt;
  std::optional<QList<SeriesPoint>> points =
      points_of(fields->values, fields->timestamps, correction_ms(*labels));
  if (!points) return std::nullopt;
  return Series{std::move(*labels), std::move(*points)};
}

Series ExportLineReader::read_with_qt(QByteArrayView line, qsizetype line_number) {
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size()), &error);
  // A JSON array parses without an error but is no object, hence the second test and the "no
  // object" wording.
  if (error.error != QJsonParseError::NoError || !document.isObject())
    throw BadAnswerError(line_error(
        line_number, QStringLiteral("not a JSON object (%1 at byte %2)")
                         .arg(error.error == QJsonParseError::NoError ? QStringLiteral("no object")
                                                                      : error.errorString())
                         .arg(error.offset)));
  const QJsonObject object = document.object();
  const QJsonObject labels = object.value(QLatin1String("metric")).toObject();
  const QJsonArray values = object.value(QLatin1String("values")).toArray();
  const QJsonArray timestamps = object.value(QLatin1String("timestamps")).toArray();
  if (values.size() != timestamps.size())
    throw BadAnswerError(line_error(
        line_number,
        QStringLiteral("%1 values for %2 timestamps").arg(values.size()).arg(timestamps.size())));
  const qint64 correction = correction_ms(labels);
  Series series{labels, {}};
  series.v.reserve(values.size());
  for (qsizetype i = 0; i < values.size(); ++i) {
    // toInteger gives 0 for a timestamp that is not an integer, such as 1.5 or a string; the line
    // is still accepted.
    const qint64 time = timestamps.at(i).toInteger();
    series.v.append(SeriesPoint{time, values.at(i).toDouble(), time + correction, {}});
  }
  return series;
}

SeriesMap ExportLineReader::read_all_with_qt(const QByteArray& body) {
  SeriesMap map;
  qsizetype line_number = 0;
  for (qsizetype begin = 0; begin < body.size();) {
    qsizetype end = body.indexOf('\n', begin);
    if (end < 0) end = body.size();
    const QByteArray line = QByteArray::fromRawData(body.constData() + begin, end - begin);
    begin = end + 1;
    ++line_number;
    if (line.trimmed().isEmpty()) continue;
    Series series = read_with_qt(line, line_number);
    map.insert(series_key(series.m), std::move(series));
  }
  return map;
}

}  // namespace corvexa::api
