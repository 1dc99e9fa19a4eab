/*
 * Answers the timeline's requests by passing each one, with the stored source record, to the guest
 * communicator. Nothing is computed or kept here except two choices: raw samples or aggregates for
 * a range, and pipeline or stream for segments. When there is no communicator, a request ends at
 * once and its result function is not called.
 */
#include "api/vm_async_data_provider.h"

namespace corvexa::api {

// Keeps the function rather than a communicator pointer, so each request asks again and follows a
// communicator that appears or goes away later.
VmAsyncDataProvider::VmAsyncDataProvider(QJsonObject source,
                                         std::function<ApiAsyncComunicator*()> api)
    : AbstractAsyncDataProvider(std::move(source)), api_(std::move(api)) {}

void VmAsyncDataProvider::get_all_metrics(
    std::function<void(std::optional<QStringList>)> result_callback) {
  // An empty std::function throws when called, so api_ itself is tested before the pointer it
  // returns.
  if (ApiAsyncComunicator* api = api_ ? api_() : nullptr)
    api->vm_get_all_metrics(std::move(result_callback), source());
}

void VmAsyncDataProvider::get_all_series_names(std::function<void(QueryFilter)> result_callback,
                                               const InitialFilter& initial_filter,
                                               const QStringList& metric_names) {
  if (ApiAsyncComunicator* api = api_ ? api_() : nullptr)
    api->vm_get_all_series_names(std::move(result_callback), source(), initial_filter,
                                 metric_names);
}

void VmAsyncDataProvider::query_range_filtered(MetricsCallback result_callback, qint64 from,
                                               qint64 to, const std::optional<QueryFilter>& filter,
                                               bool read_only) {
  ApiAsyncComunicator* api = api_ ? api_() : nullptr;
  if (!api) return;
  // With read_only false, a span of 21599 s is exported raw and one of 21600 s is aggregated. Both
  // calls pass -1 where query_precise_data_filtered passes its selected time.
  if (uses_raw_export(from, to, read_only))
    api->vm_export_filtered(std::move(result_callback), source(), from, to, -1, filter);
  else
    api->vm_query_range_filtered(std::move(result_callback), source(), from, to, -1, filter);
}

void VmAsyncDataProvider::query_precise_data_filtered(MetricsCallback result_callback, qint64 from,
                                                      qint64 to, qint64 selected,
                                                      const std::optional<QueryFilter>& filter) {
  // Exports raw samples whatever the length of the range; the limit in uses_raw_export is not
  // consulted here.
  if (ApiAsyncComunicator* api = api_ ? api_() : nullptr)
    api->vm_export_filtered(std::move(result_callback), source(), from, to, selected, filter);
}

void VmAsyncDataProvider::get_streams_segments(SegmentsCallback result_callback,
                                               const QDateTime& from, const QDateTime& to) {
  ApiAsyncComunicator* api = api_ ? api_() : nullptr;
  if (!api) return;
  const QString stream = source().value(QStringLiteral("stream")).toString();
  // Any type other than "pipeline", a missing one included, is listed as a stream.
  if (source().value(QStringLiteral("type")).toString() == QLatin1String("pipeline"))
    api->list_pipeline_segments(std::move(result_callback), source(), stream, from, to);
  else
    api->list_streams_segments(std::move(result_callback), source(), stream, from, to);
}

void VmAsyncDataProvider::vm_export_raw(std::function<void(RawExportResult)> result_callback,
                                        qint64 from, qint64 to,
                                        const std::optional<QueryFilter>& filter) {
  if (ApiAsyncComunicator* api = api_ ? api_() : nullptr)
    api->vm_export_raw(std::move(result_callback), source(), from, to, filter);
}

}  // namespace corvexa::api
