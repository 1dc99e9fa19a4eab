/*
 * Asks a device for media, pipelines, metrics, log files and tampering data over HTTP, in blocking
 * methods whose names start with an underscore, and hands those to `communicate` as named jobs
 * that report to a callback. A blocking method takes a connection from `getCon`, sends one
 * request, treats a status other than 200 as a refusal and turns the body into a plain value.
 * Methods that call `getCon` with false test for null and catch failures, so they answer with an
 * empty or error value; those that omit it use the connection untested and let exceptions leave
 * the job. Paths are built from percent-encoded segments, and results often carry the request's
 * own arguments back so that the receiver can match an answer to its question.
 */
#include "api/api_async_comunicator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <exception>

#include "api/api_logging.h"

namespace corvexa::api {
namespace {

const QString STATUS = QStringLiteral("_status");
const QString ITEMS = QStringLiteral("_items");
const QString OK = QStringLiteral("OK");
// This text and the next one are returned in the place of a pipeline's status, so a receiver of
// `_pipeline_status` gets them through the same QString as a real state.
const QString STATUS_NOT_RETRIEVED = QStringLiteral("status not retrieved");
const QString API_ERROR = QStringLiteral("api error");
// Counted in calendar months back from the moment of the request, not in days.
constexpr int SERIES_LOOKBACK_MONTHS = 12;

QString device_id(const QJsonObject& device) {
  return device.value(QStringLiteral("id")).toString();
}

// One path segment; "/" is kept where the value names a path on the device.
QString encoded(const QString& value, bool keep_slashes = false) {
  // "a/b c" becomes "a%2Fb%20c", which stays one segment, or "a/b%20c" with `keep_slashes`, which
  // the server sees as two. The encoded form is pure ASCII, so Latin-1 converts it without loss.
  return QString::fromLatin1(
      QUrl::toPercentEncoding(value, keep_slashes ? QByteArray("/") : QByteArray()));
}

// Shared by the parsed and the raw export through `export_body`, so both ask for a range in the
// same way. The bounds are passed on unchanged.
QVariantMap export_fields(qint64 from, qint64 to, const QueryFilter& filter) {
  return {{QStringLiteral("start"), from},
          {QStringLiteral("end"), to},
          {QStringLiteral("match[]"), filter.selectors()}};
}

// What the time-series and segment operations log before answering empty:
// they run for displays that simply stay empty, so nobody else reports it.
void log_failure(const QString& what, const QJsonObject& device) {
  // Stays as it is when the exception does not derive from std::exception and so has no text to
  // offer.
  QString reason = QStringLiteral("unknown failure");
  try {
    // Rethrows the exception now being handled to reach its type, so this function may be called
    // from inside a catch block and nowhere else: with no active exception a bare throw ends the
    // program through std::terminate.
    throw;
  } catch (const std::exception& error) {
    reason = QString::fromUtf8(error.what());
  } catch (...) {
  }
  // The three values go in through one `arg` call, which fills the markers in a single pass.
  // Chained calls would rescan inserted text, and a "%2" inside a path or an error message would
  // be taken for a marker.
  qCCritical(LOG_API).noquote()
      << QStringLiteral("Device %1: %2 failed: %3").arg(device_id(device), what, reason);
}

}  // namespace

// --- shared exchanges

std::optional<QJsonObject> ApiAsyncComunicator::get_document(const AuthenticatedConn& conn,
                                                             const QJsonObject& device,
                                                             const QString& path,
                                                             const QVariantMap& fields) {
  const ApiResponse response = conn.get_request(path, fields);
  // The status is tested before the body is parsed, because a refusal need not carry JSON; parsing
  // first would replace the refusal with a parse error. Callers see a refusal as an empty
  // optional.
  if (response.status != 200) {
    format_err_response(response);
    return std::nullopt;
  }
  // A document whose top level is an array becomes an empty object here, so a caller that needs an
  // array has to parse the response itself, as `_get_ai_logfile` does.
  return parse_json(response, QStringLiteral("Device %1: GET %2").arg(device_id(device), path))
      .object();
}

std::optional<RecordItems> ApiAsyncComunicator::get_items(const QJsonObject& device,
                                                          const QString& path,
                                                          const QVariantMap& fields) {
  // The connection is dereferenced below without a test, so this form relies on `getCon` throwing
  // when there is none. Passing false here would require a null check first.
  const auto conn = getCon(device, DEFAULT_API_PORT);
  const std::optional<QJsonObject> document = get_document(*conn, device, path, fields);
  if (!document) return std::nullopt;
  // The device record travels with the items, so one callback can serve several devices. `_status`
  // is not looked at, and a document without `_items` yields an undefined JSON value inside a
  // filled optional, which differs from the empty optional of a refusal.
  return RecordItems{device, document->value(ITEMS)};
}

// --- media and pipelines

std::optional<RecordItems> ApiAsyncComunicator::_list_media(const QJsonObject& device) {
  return get_items(device, QStringLiteral("/api/media/"));
}

void ApiAsyncComunicator::list_media(ItemsCallback result_callback, const QJsonObject& device) {
  // The text is the job's name. The arguments after `this` are those of the blocking method and
  // must keep its order and number; the other wrappers follow the same pattern.
  communicate(QStringLiteral("List media"), &ApiAsyncComunicator::_list_media,
              std::move(result_callback), this, device);
}

std::optional<RecordItems> ApiAsyncComunicator::_list_pipelines(const QJsonObject& device) {
  return get_items(device, QStringLiteral("/api/pipelines/"));
}

void ApiAsyncComunicator::list_pipelines(ItemsCallback result_callback, const QJsonObject& device) {
  communicate(QStringLiteral("List pipelines"), &ApiAsyncComunicator::_list_pipelines,
              std::move(result_callback), this, device);
}

std::optional<RecordItems> ApiAsyncComunicator::_list_streams(const QJsonObject& device,
                                                              const QString& stream,
                                                              const QString& from,
                                                              const QString& to) {
  // The bounds are sent exactly as the caller wrote them, with no parsing or time zone conversion;
  // `list_segments` is the variant that starts from QDateTime values. The stream name is one
  // segment, so a slash inside it is encoded.
  return get_items(device, QStringLiteral("/api/media/streams/") + encoded(stream),
                   {{QStringLiteral("dt_from"), from}, {QStringLiteral("dt_to"), to}});
}

void ApiAsyncComunicator::list_streams(ItemsCallback result_callback, const QJsonObject& device,
                                       const QString& stream, const QString& from,
                                       const QString& to) {
  communicate(QStringLiteral("List streams"), &ApiAsyncComunicator::_list_streams,
              std::move(result_callback), this, device, stream, from, to);
}

std::optional<RecordItems> ApiAsyncComunicator::_list_pipeline_media(const QJsonObject& device,
                                                                     const QString& pipeline,
                                                                     const QString& from,
                                                                     const QString& to) {
  // Takes the same text bounds as `_list_streams`, but the name is looked up among the pipelines.
  return get_items(device, QStringLiteral("/api/media/pipelines/") + encoded(pipeline),
                   {{QStringLiteral("dt_from"), from}, {QStringLiteral("dt_to"), to}});
}

void ApiAsyncComunicator::list_pipeline_media(ItemsCallback result_callback,
                                              const QJsonObject& device, const QString& pipeline,
                                              const QString& from, const QString& to) {
  communicate(QStringLiteral("List pipeline media"), &ApiAsyncComunicator::_list_pipeline_media,
              std::move(result_callback), this, device, pipeline, from, to);
}

QString ApiAsyncComunicator::local_iso_text(const QDateTime& time) {
  const QDateTime local = time.toLocalTime();
  // Seconds east of UTC at this very moment, so daylight saving is taken from the date being
  // formatted and not from today. Two bounds on either side of a clock change get different
  // offsets.
  const int offset = local.offsetFromUtc();
  // The sign is dropped here and written separately, since dividing a negative offset would put a
  // minus into both the hours and the minutes. An offset of -12600 seconds gives 210 minutes, then
  // 3 and 30, and the text ends in "-03:30".
  const int minutes = std::abs(offset) / 60;
  return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
         QStringLiteral("%1%2:%3")
             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Common body of the stream and pipeline variants, which differ in `kind` alone. An empty optional
// means no connection, a refusal or an exception; a device that answers with no segments gives a
// filled result with an empty array.
std::optional<SegmentsResult> ApiAsyncComunicator::list_segments(const QJsonObject& device,
                                                                 const QString& kind,
                                                                 const QString& name,
                                                                 const QDateTime& from,
                                                                 const QDateTime& to) {
  try {
    // With false a missing connection comes back as null and ends the call without a log entry
    // from here, while an exception further down is logged.
    const auto conn = getCon(device, DEFAULT_API_PORT, false);
    if (!conn) return std::nullopt;
    // `kind` is a fixed path word from the two callers and goes in unencoded. Both values are
    // inserted in one `arg` call because an encoded name may hold sequences such as "%20", which a
    // second call would read as a place marker.
    const std::optional<QJsonObject> document =
        get_document(*conn, device, QStringLiteral("/api/media/%1/%2").arg(kind, encoded(name)),
                     {{QStringLiteral("dt_from"), local_iso_text(from)},
                      {QStringLiteral("dt_to"), local_iso_text(to)}});
    if (!document) return std::nullopt;
    // Returns the caller's own QDateTime values and not the text sent, so the receiver can compare
    // them with the range it asked for. A missing or non-array `_items` becomes an empty array.
    return SegmentsResult{from, to, document->value(ITEMS).toArray()};
  } catch (...) {
    log_failure(QStringLiteral("listing the %1 segments of %2").arg(kind, name), device);
    return std::nullopt;
  }
}

std::optional<SegmentsResult> ApiAsyncComunicator::_list_streams_segments(const QJsonObject& device,
                                                                          const QString& stream,
                                                                          const QDateTime& from,
                                                                          const QDateTime& to) {
  return list_segments(device, QStringLiteral("streams"), stream, from, to);
}

void ApiAsyncComunicator::list_streams_segments(SegmentsCallback result_callback,
                                                const QJsonObject& device, const QString& stream,
                                                const QDateTime& from, const QDateTime& to) {
  communicate(QStringLiteral("List streams segments"), &ApiAsyncComunicator::_list_streams_segments,
              std::move(result_callback), this, device, stream, from, to);
}

std::optional<SegmentsResult> ApiAsyncComunicator::_list_pipeline_segments(
    const QJsonObject& device, const QString& pipeline, const QDateTime& from,
    const QDateTime& to) {
  return list_segments(device, QStringLiteral("pipelines"), pipeline, from, to);
}

void ApiAsyncComunicator::list_pipeline_segments(SegmentsCallback result_callback,
                                                 const QJsonObject& device, const QString& pipeline,
                                                 const QDateTime& from, const QDateTime& to) {
  communicate(QStringLiteral("List pipeline segments"),
              &ApiAsyncComunicator::_list_pipeline_segments, std::move(result_callback), this,
              device, pipeline, from, to);
}

// There is no request for a single pipeline here: the full list is fetched and searched by name,
// so the cost grows with the number of pipelines on the device.
QString ApiAsyncComunicator::_pipeline_status(const QJsonObject& device, const QString& pipeline) {
  const auto conn = getCon(device, DEFAULT_API_PORT, false);
  if (!conn) return STATUS_NOT_RETRIEVED;
  try {
    const std::optional<QJsonObject> document =
        get_document(*conn, device, QStringLiteral("/api/pipelines/"));
    // A refusal and a 200 answer whose `_status` is not "OK" both count as an API error. A good
    // answer that does not list the pipeline falls through the loop to "status not retrieved", the
    // same text as for a missing connection.
    if (!document || document->value(STATUS).toString() != OK) return API_ERROR;
    for (const QJsonValue& item : document->value(ITEMS).toArray()) {
      // The first match wins. An entry without a text `status` gives an empty string, not one of
      // the two substitute texts.
      if (item[QStringLiteral("pipeline")].toString() == pipeline)
        return item[QStringLiteral("status")].toString();
    }
    return STATUS_NOT_RETRIEVED;
  } catch (...) {
    log_failure(QStringLiteral("reading the status of pipeline %1").arg(pipeline), device);
    return API_ERROR;
  }
}

void ApiAsyncComunicator::pipeline_status(Callback<QString> result_callback,
                                          const QJsonObject& device, const QString& pipeline) {
  communicate(QStringLiteral("Get pipeline status"), &ApiAsyncComunicator::_pipeline_status,
              std::move(result_callback), this, device, pipeline);
}

// --- time-series store

std::optional<QStringList> ApiAsyncComunicator::_vm_get_all_metrics(const QJsonObject& device) {
  // Unlike the other time-series operations, this one neither asks for a null connection nor
  // catches, so a failure ends the job with an exception; the empty optional is left for a
  // refusal.
  const auto conn = getCon(device, DEFAULT_API_PORT);
  const std::optional<QJsonObject> document =
      get_document(*conn, device, QStringLiteral("/events/api/v1/label/__name__/values"));
  if (!document) return std::nullopt;
  QStringList names;
  // The values of the `__name__` label are the metric names. An entry that is not a string is kept
  // as an empty name, so the list is as long as the answer's array.
  for (const QJsonValue& name : document->value(QStringLiteral("data")).toArray())
    names << name.toString();
  return names;
}

void ApiAsyncComunicator::vm_get_all_metrics(Callback<std::optional<QStringList>> result_callback,
                                             const QJsonObject& device) {
  communicate(QStringLiteral("Get all metrics"), &ApiAsyncComunicator::_vm_get_all_metrics,
              std::move(result_callback), this, device);
}

// Finds the label sets of the given metrics that also carry the initial label, and builds a filter
// from them. No connection, a refusal and an exception all give a default-constructed filter.
QueryFilter ApiAsyncComunicator::_vm_get_all_series_names(const QJsonObject& device,
                                                          const InitialFilter& initial_filter,
                                                          const QStringList& metric_names) {
  try {
    const auto conn = getCon(device, DEFAULT_API_PORT, false);
    if (!conn) return {};
    QString value = initial_filter.second;
    // Backslashes have to be doubled before quotes are escaped. The value a"b becomes a\"b; in the
    // reverse order the backslash just added would be doubled too, and the bare quote after it
    // would end the string early.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    // For the metric `up` and the pair `job`, `x`, the finished selector is up{job="x"}. The
    // suffix is the same for all metrics and is therefore built once.
    const QString suffix = QStringLiteral("{%1=\"%2\"}").arg(initial_filter.first, value);
    QStringList selectors;
    for (const QString& metric : metric_names) selectors << metric + suffix;
    // Read once so that both ends of the window come from the same instant. Going back by months
    // keeps the day where it exists: 29 February 2024 leads to 28 February 2023.
    const QDateTime now = QDateTime::currentDateTime();
    const std::optional<QJsonObject> document = get_document(
        *conn, device, QStringLiteral("/events/api/v1/series"),
        {{QStringLiteral("start"), now.addMonths(-SERIES_LOOKBACK_MONTHS).toSecsSinceEpoch()},
         {QStringLiteral("end"), now.toSecsSinceEpoch()},
         {QStringLiteral("match[]"), selectors}});
    if (!document) return {};
    QList<LabelSet> label_sets;
    for (const QJsonValue& labels : document->value(QStringLiteral("data")).toArray())
      label_sets << labels.toObject();
    // The pair is handed over with its original value. The escaped copy belongs to the selector
    // text sent above and must not get into the filter.
    return QueryFilter(label_sets, false, {{initial_filter.first, initial_filter.second}});
  } catch (...) {
    log_failure(QStringLiteral("reading the series names"), device);
    return {};
  }
}

void ApiAsyncComunicator::vm_get_all_series_names(Callback<QueryFilter> result_callback,
                                                  const QJsonObject& device,
                                                  const InitialFilter& initial_filter,
                                                  const QStringList& metric_names) {
  communicate(QStringLiteral("Get all series names"),
              &ApiAsyncComunicator::_vm_get_all_series_names, std::move(result_callback), this,
              device, initial_filter, metric_names);
}

// An empty optional means a refusal, while a 200 answer without samples gives a filled optional
// holding an empty array. The body is returned unparsed, so one caller can parse it and the other
// can pass it on as it is.
std::optional<QByteArray> ApiAsyncComunicator::export_body(const AuthenticatedConn& conn,
                                                           qint64 from, qint64 to,
                                                           const QueryFilter& filter) {
  const ApiResponse response =
      conn.get_request(QStringLiteral("/events/api/v1/export"), export_fields(from, to, filter));
  if (response.status != 200) {
    format_err_response(response);
    return std::nullopt;
  }
  return response.body;
}

MetricsResult ApiAsyncComunicator::_vm_export_filtered(const QJsonObject& device, qint64 from,
                                                       qint64 to, qint64 selected,
                                                       const std::optional<QueryFilter>& filter) {
  // The request's arguments are stored before anything can fail, so whichever way the method
  // returns, the receiver can tell which range, selection and filter the answer belongs to.
  MetricsResult result{from, to, selected, filter, {}};
  // Without a filter there is nothing to select, and the device is not contacted at all.
  if (!filter) return result;
  try {
    const auto conn = getCon(device, DEFAULT_API_PORT, false);
    if (!conn) return result;
    if (const std::optional<QByteArray> body = export_body(*conn, from, to, *filter))
      result.series = parse_export(*body);
  } catch (...) {
    log_failure(QStringLiteral("exporting the samples of %1..%2").arg(from).arg(to), device);
    // After a failure the series are empty while the request's arguments stay in place, so the
    // receiver sees an answer without samples.
    result.series.clear();
  }
  return result;
}

void ApiAsyncComunicator::vm_export_filtered(MetricsCallback result_callback,
                                             const QJsonObject& device, qint64 from, qint64 to,
                                             qint64 selected,
                                             const std::optional<QueryFilter>& filter) {
  communicate(QStringLiteral("Get point data precise filtered"),
              &ApiAsyncComunicator::_vm_export_filtered, std::move(result_callback), this, device,
              from, to, selected, filter);
}

// Differs from `_vm_export_filtered` in asking for values at a regular step instead of exporting
// the stored samples. Its early exits and its answer after a failure are the same.
MetricsResult ApiAsyncComunicator::_vm_query_range_filtered(
    const QJsonObject& device, qint64 from, qint64 to, qint64 selected,
    const std::optional<QueryFilter>& filter) {
  MetricsResult result{from, to, selected, filter, {}};
  if (!filter) return result;
  try {
    const auto conn = getCon(device, DEFAULT_API_PORT, false);
    if (!conn) return result;
    // One value serves two purposes: it is sent to the device as text, 60 becoming "60s", and
    // given to the parser as a number. Both must come from this single call, or the samples would
    // be read with another spacing than they were asked with.
    const qint64 step = range_query_step(from, to);
    const ApiResponse response =
        conn->get_request(QStringLiteral("/events/api/v1/query_range"),
                          {{QStringLiteral("start"), from},
                           {QStringLiteral("end"), to},
                           {QStringLiteral("query"), filter->query_filter()},
                           {QStringLiteral("step"), QStringLiteral("%1s").arg(step)}});
    if (response.status != 200) {
      format_err_response(response);
      // A refusal keeps the prepared result, with its arguments filled in and no series.
      return result;
    }
    result.series = parse_query_range(response.body, step);
  } catch (...) {
    log_failure(QStringLiteral("querying the samples of %1..%2").arg(from).arg(to), device);
    result.series.clear();
  }
  return result;
}

void ApiAsyncComunicator::vm_query_range_filtered(MetricsCallback result_callback,
                                                  const QJsonObject& device, qint64 from, qint64 to,
                                                  qint64 selected,
                                                  const std::optional<QueryFilter>& filter) {
  communicate(QStringLiteral("Get point data filtered"),
              &ApiAsyncComunicator::_vm_query_range_filtered, std::move(result_callback), this,
              device, from, to, selected, filter);
}

// Sends the same request as `_vm_export_filtered` but keeps the body as received, without parsing.
// A refusal, a failure and an export without samples all look alike to the receiver: an empty
// text.
RawExportResult ApiAsyncComunicator::_vm_export_raw(const QJsonObject& device, qint64 from,
                                                    qint64 to,
                                                    const std::optional<QueryFilter>& filter) {
  RawExportResult result{from, to, filter, {}};
  if (!filter) return result;
  try {
    const auto conn = getCon(device, DEFAULT_API_PORT, false);
    if (!conn) return result;
    if (const std::optional<QByteArray> body = export_body(*conn, from, to, *filter))
      result.text = *body;
  } catch (...) {
    log_failure(QStringLiteral("exporting the raw samples of %1..%2").arg(from).arg(to), device);
    result.text.clear();
  }
  return result;
}

void ApiAsyncComunicator::vm_export_raw(Callback<RawExportResult> result_callback,
                                        const QJsonObject& device, qint64 from, qint64 to,
                                        const std::optional<QueryFilter>& filter) {
  communicate(QStringLiteral("Export raw point data precise filtered"),
              &ApiAsyncComunicator::_vm_export_raw, std::move(result_callback), this, device, from,
              to, filter);
}

// --- log files

std::optional<RecordItems> ApiAsyncComunicator::_get_ai_logfiles(const QJsonObject& device) {
  return get_items(device, QStringLiteral("/api/system/logs/"));
}

void ApiAsyncComunicator::get_ai_logfiles(ItemsCallback result_callback,
                                          const QJsonObject& device) {
  communicate(QStringLiteral("Get ai logfiles"), &ApiAsyncComunicator::_get_ai_logfiles,
              std::move(result_callback), this, device);
}

// Reads one log file, or its end when `last_lines` is given. It does not go through `get_items`,
// because the result is the whole JSON document and not its `_items`.
std::optional<RecordItems> ApiAsyncComunicator::_get_ai_logfile(const QJsonObject& device,
                                                                const QString& path,
                                                                std::optional<int> last_lines) {
  const auto conn = getCon(device, DEFAULT_API_PORT);
  QVariantMap fields;
  // An absent count leaves the parameter out altogether, whereas a count of 0 is sent as 0, so the
  // two are different requests.
  if (last_lines) fields.insert(QStringLiteral("last"), *last_lines);
  // Log files may lie in subdirectories, so slashes are kept while the rest is encoded: "ai/run
  // 1.log" is requested as "/api/system/logs/ai/run%201.log".
  const QString request_path = QStringLiteral("/api/system/logs/") + encoded(path, true);
  const ApiResponse response = conn->get_request(request_path, fields);
  if (response.status != 200) {
    format_err_response(response);
    return std::nullopt;
  }
  const QJsonDocument document = parse_json(
      response, QStringLiteral("Device %1: GET %2").arg(device_id(device), request_path));
  // The top level may be an array or an object and is passed on as whichever it is; taking the
  // object alone would turn an array into an empty object.
  return RecordItems{
      device, document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object())};
}

void ApiAsyncComunicator::get_ai_logfile(ItemsCallback result_callback, const QJsonObject& device,
                                         const QString& path, std::optional<int> last_lines) {
  communicate(QStringLiteral("Get ai logfile"), &ApiAsyncComunicator::_get_ai_logfile,
              std::move(result_callback), this, device, path, last_lines);
}

// --- tampering

RecordFlag ApiAsyncComunicator::_check_tampering_exists(const QJsonObject& device) {
  const auto conn = getCon(device, DEFAULT_API_PORT);
  const ApiResponse response = conn->get_request(QStringLiteral("/tamp/tampering/exists"));
  if (response.status != 200) {
    format_err_response(response);
    return {device, false};
  }
  // A device without the service may answer with any page at all.
  const QJsonDocument document = QJsonDocument::fromJson(response.body);
  // A status of 200 is not enough: the body has to be a JSON object whose `_status` is "OK". The
  // parser used here returns a null document for an HTML page instead of throwing, so such a page
  // simply gives false.
  return {device, document.isObject() && document.object().value(STATUS).toString() == OK};
}

void ApiAsyncComunicator::check_tampering_exists(Callback<RecordFlag> result_callback,
                                                 const QJsonObject& device) {
  communicate(QStringLiteral("Check if tampering exists"),
              &ApiAsyncComunicator::_check_tampering_exists, std::move(result_callback), this,
              device);
}

std::optional<QJsonValue> ApiAsyncComunicator::_get_tampering_states(const QJsonObject& device) {
  const std::optional<RecordItems> items =
      get_items(device, QStringLiteral("/tamp/tampering/states"));
  // Drops the device record and keeps the empty optional for a refusal. If the answer had no
  // `_items`, the optional is filled with an undefined JSON value, so having a value does not
  // prove that there are states.
  return items ? std::optional<QJsonValue>(items->items) : std::nullopt;
}

void ApiAsyncComunicator::get_tampering_states(Callback<std::optional<QJsonValue>> result_callback,
                                               const QJsonObject& device) {
  communicate(QStringLiteral("Get tampering states"), &ApiAsyncComunicator::_get_tampering_states,
              std::move(result_callback), this, device);
}

std::optional<QJsonValue> ApiAsyncComunicator::_get_tampering_state_history(
    const QJsonObject& device, const QString& storage, const QString& camera) {
  // Storage and camera are encoded separately and inserted in one pass, so neither a slash nor a
  // percent sign in one of them can shift the segments that follow.
  const std::optional<RecordItems> items = get_items(
      device,
      QStringLiteral("/tamp/tampering/%1/%2/state_history").arg(encoded(storage), encoded(camera)));
  return items ? std::optional<QJsonValue>(items->items) : std::nullopt;
}

void ApiAsyncComunicator::get_tampering_state_history(
    Callback<std::optional<QJsonValue>> result_callback, const QJsonObject& device,
    const QString& storage, const QString& camera) {
  communicate(QStringLiteral("Get tampering state history"),
              &ApiAsyncComunicator::_get_tampering_state_history, std::move(result_callback), this,
              device, storage, camera);
}

// Gives an open, readable buffer positioned at its start, or a null pointer when the device
// refused or answered with something other than an image.
InMemoryFile ApiAsyncComunicator::_get_tampering_img(const QJsonObject& device,
                                                     const QString& path) {
  const auto conn = getCon(device, DEFAULT_API_PORT);
  const ApiResponse response =
      conn->get_request(QStringLiteral("/tamp/tampering/image/") + encoded(path, true));
  if (response.status != 200) {
    format_err_response(response);
    return {};
  }
  // A 200 answer can still be a web page or a JSON error, and this test keeps such a body from
  // reaching code that expects a picture. The type is lowered first, so "Image/PNG" passes as
  // well.
  if (!response.headers.value("content-type").toLower().contains("image")) return {};
  auto file = std::make_shared<QBuffer>();
  // The data must be set before the buffer is opened, because QBuffer ignores `setData` while it
  // is open.
  file->setData(response.body);
  file->open(QIODevice::ReadOnly);
  // The receiver owns the file on its own thread from now on.
  if (QCoreApplication* app = QCoreApplication::instance()) file->moveToThread(app->thread());
  return file;
}

void ApiAsyncComunicator::get_tampering_img(Callback<InMemoryFile> result_callback,
                                            const QJsonObject& device, const QString& path) {
  communicate(QStringLiteral("Get tampering img"), &ApiAsyncComunicator::_get_tampering_img,
              std::move(result_callback), this, device, path);
}

// Fetches the images one after another and skips those that fail. The connection is requested once
// up front, outside the try block: inside the loop a missing connection would be logged for each
// path and end in an empty map that looks like a success.
QMap<QString, InMemoryFile> ApiAsyncComunicator::_get_tampering_images(const QJsonObject& device,
                                                                       const QStringList& paths) {
  getCon(device, DEFAULT_API_PORT);  // not connected: the whole batch fails
  QMap<QString, InMemoryFile> images;
  for (const QString& path : paths) {
    try {
      // A null image is left out, so the map may hold fewer entries than `paths` and the receiver
      // has to look paths up. A path given twice is fetched twice and takes one entry.
      if (InMemoryFile image = _get_tampering_img(device, path)) images.insert(path, image);
    } catch (...) {
      // Has to be built inside the handler, since it takes its details from the exception being
      // handled. The loop then goes on with the next path.
      const JobError error = JobError::from_current_exception(QStringLiteral("Get tampering img"));
      qCCritical(LOG_API).noquote() << QStringLiteral("Device %1: tampering image %2 skipped: %3")
                                           .arg(device_id(device), path, error.trace);
    }
  }
  return images;
}

void ApiAsyncComunicator::get_tampering_images(
    Callback<QMap<QString, InMemoryFile>> result_callback, const QJsonObject& device,
    const QStringList& paths) {
  communicate(QStringLiteral("Get tampering images batched"),
              &ApiAsyncComunicator::_get_tampering_images, std::move(result_callback), this, device,
              paths);
}

std::optional<QJsonValue> ApiAsyncComunicator::_get_tampering_list_backgrounds(
    const QJsonObject& device, const QString& storage, const QString& camera) {
  const std::optional<RecordItems> items =
      get_items(device, QStringLiteral("/tamp/tampering/%1/%2/list_backgrounds")
                            .arg(encoded(storage), encoded(camera)));
  return items ? std::optional<QJsonValue>(items->items) : std::nullopt;
}

void ApiAsyncComunicator::get_tampering_list_backgrounds(
    Callback<std::optional<QJsonValue>> result_callback, const QJsonObject& device,
    const QString& storage, const QString& camera) {
  communicate(QStringLiteral("Get tampering list backgrounds"),
              &ApiAsyncComunicator::_get_tampering_list_backgrounds, std::move(result_callback),
              this, device, storage, camera);
}

// Decides by the end of the file name and never looks at the image data. "Yard.JPEG" gives
// "image/jpeg"; an unlisted extension or none gives "text/plain".
QByteArray ApiAsyncComunicator::background_content_type(const QString& file_name) {
  const QString name = file_name.toLower();
  if (name.endsWith(QLatin1String(".png"))) return "image/png";
  if (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".jpeg")))
    return "image/jpeg";
  return "text/plain";
}

QString ApiAsyncComunicator::new_background_name(const QString& file_name) {
  // Takes the part after the last dot and keeps its case: "yard.night.PNG" yields a random name
  // ending in ".PNG". A name without an extension yields the bare identifier, with no trailing
  // dot.
  const QString suffix = QFileInfo(file_name).suffix();
  return QUuid::createUuid().toString(QUuid::WithoutBraces) +
         (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

// Returns the HTTP status as it came, a refusal's too, and does not report it, so judging success
// is left to the receiver.
int ApiAsyncComunicator::_tampering_add_background(const QJsonObject& device,
                                                   const QString& storage, const QString& camera,
                                                   const QByteArray& image_data,
                                                   const QString& file_name, int hours) {
  const auto conn = getCon(device, DEFAULT_API_PORT);
  // Generated once per upload and used both in the path and as the name of the uploaded file, so
  // the two agree. Uploading the same file again creates a new name and does not reuse the earlier
  // one.
  const QString background = new_background_name(file_name);
  const ApiResponse response =
      conn->upload_file_request("POST",
                                QStringLiteral("/tamp/tampering/%1/%2/background_add/%3/%4")
                                    .arg(encoded(storage), encoded(camera), encoded(background))
                                    .arg(hours),
                                "img", image_data, background, background_content_type(file_name));
  return response.status;
}

void ApiAsyncComunicator::tampering_add_background(Callback<int> result_callback,
                                                   const QJsonObject& device,
                                                   const QString& storage, const QString& camera,
                                                   const QByteArray& image_data,
                                                   const QString& file_name, int hours) {
  communicate(QStringLiteral("Tampering add background"),
              &ApiAsyncComunicator::_tampering_add_background, std::move(result_callback), this,
              device, storage, camera, image_data, file_name, hours);
}

void ApiAsyncComunicator::tampering_add_background(Callback<int> result_callback,
                                                   const QJsonObject& device,
                                                   const QString& storage, const QString& camera,
                                                   QIODevice* image_file, const QString& file_name,
                                                   int hours) {
  // The file is read here, on the calling thread and before the job is set up, so the job works on
  // its own bytes. The caller may close or delete the device as soon as this call returns.
  QByteArray data;
  if (image_file) {
    // Rewinds first, because the caller may already have read from the file, for a preview say,
    // and `readAll` starts at the current position. A null pointer skips the reading and goes on
    // with empty data.
    image_file->seek(0);
    data = image_file->readAll();
  }
  tampering_add_background(std::move(result_callback), device, storage, camera, data, file_name,
                           hours);
}

// The empty optional stands for a refusal alone. An accepted request gives the text of `_status`,
// whatever it says, so the receiver has to compare it with the expected word; a missing `_status`
// gives an empty string.
std::optional<QString> ApiAsyncComunicator::_tampering_delete_background(
    const QJsonObject& device, const QString& storage, const QString& camera,
    const QString& background) {
  const auto conn = getCon(device, DEFAULT_API_PORT);
  // Kept in a variable because the request and the text handed to `parse_json` must name the same
  // path.
  const QString path = QStringLiteral("/tamp/tampering/%1/%2/background/%3")
                           .arg(encoded(storage), encoded(camera), encoded(background));
  const ApiResponse response = conn->delete_request(path);
  if (response.status != 200) {
    format_err_response(response);
    return std::nullopt;
  }
  return parse_json(response, QStringLiteral("Device %1: DELETE %2").arg(device_id(device), path))
      .object()
      .value(STATUS)
      .toString();
}

void ApiAsyncComunicator::tampering_delete_background(
    Callback<std::optional<QString>> result_callback, const QJsonObject& device,
    const QString& storage, const QString& camera, const QString& background) {
  communicate(QStringLiteral("Tampering delete background"),
              &ApiAsyncComunicator::_tampering_delete_background, std::move(result_callback), this,
              device, storage, camera, background);
}

}  // namespace corvexa::api
