#pragma once
// The communicator of the devices' guest API (remote port 80): recorded media,
// pipelines, log files, the time-series store of detection metrics (under
// /events/) and the tampering service (under /tamp/).
//
// Every operation is a pair: `_name` performs the exchange and returns a
// plain value (callable from any thread), `name` runs it as a job named by the
// label below on this communicator's pool and hands the value to
// result_callback on the event-loop thread. Operations whose result is an
// std::optional give std::nullopt when the device answered with a status
// other than 200 (reported through format_err_response). When the device is
// not connected, the job fails and the callback is not called, except for the
// time-series, segment-listing and pipeline-status operations: they give
// their empty result, so the timeline and status displays simply stay empty,
// and they log every other failure and answer empty too ("api error" for the
// pipeline status).
//
// Threads: as GenericAsyncComunicator.

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QJsonObject>
#include <QPair>
#include <QStringList>
#include <functional>
#include <optional>

#include "api/generic_async_comunicator.h"
#include "api/guest_results.h"

namespace corvexa::api {

class ApiAsyncComunicator : public GenericAsyncComunicator {
  Q_OBJECT

public:
  static constexpr int DEFAULT_API_PORT = GUEST_API_PORT;
  static constexpr int MAX_SIZE = 10;  // idle connections kept per device

  template <class T>
  using Callback = std::function<void(T)>;
  using ItemsCallback = Callback<std::optional<RecordItems>>;
  using SegmentsCallback = Callback<std::optional<SegmentsResult>>;
  using MetricsCallback = Callback<MetricsResult>;
  // (label, value) that every series found must carry, e.g. ("pipeline", name).
  using InitialFilter = QPair<QString, QString>;

  explicit ApiAsyncComunicator(ComunicatorHooks hooks, QObject* parent = nullptr)
      : GenericAsyncComunicator(std::move(hooks), MAX_SIZE, parent) {}

  // --- media and pipelines
  // "List media": names of recorded input streams.
  void list_media(ItemsCallback result_callback, const QJsonObject& device);
  std::optional<RecordItems> _list_media(const QJsonObject& device);
  // "List pipelines": [{pipeline, status, ...}].
  void list_pipelines(ItemsCallback result_callback, const QJsonObject& device);
  std::optional<RecordItems> _list_pipelines(const QJsonObject& device);
  // "List streams" / "List pipeline media": media segments; from and to are
  // passed as the caller wrote them.
  void list_streams(ItemsCallback result_callback, const QJsonObject& device, const QString& stream,
                    const QString& from, const QString& to);
  std::optional<RecordItems> _list_streams(const QJsonObject& device, const QString& stream,
                                           const QString& from, const QString& to);
  void list_pipeline_media(ItemsCallback result_callback, const QJsonObject& device,
                           const QString& pipeline, const QString& from, const QString& to);
  std::optional<RecordItems> _list_pipeline_media(const QJsonObject& device,
                                                  const QString& pipeline, const QString& from,
                                                  const QString& to);
  // "List streams segments" / "List pipeline segments": the times are sent in
  // the console's local time with their offset.
  void list_streams_segments(SegmentsCallback result_callback, const QJsonObject& device,
                             const QString& stream, const QDateTime& from, const QDateTime& to);
  std::optional<SegmentsResult> _list_streams_segments(const QJsonObject& device,
                                                       const QString& stream, const QDateTime& from,
                                                       const QDateTime& to);
  void list_pipeline_segments(SegmentsCallback result_callback, const QJsonObject& device,
                              const QString& pipeline, const QDateTime& from, const QDateTime& to);
  std::optional<SegmentsResult> _list_pipeline_segments(const QJsonObject& device,
                                                        const QString& pipeline,
                                                        const QDateTime& from, const QDateTime& to);
  // "Get pipeline status": the pipeline's status text, "status not retrieved"
  // when the device does not list it or is not connected, "api error" when
  // the device refused.
  void pipeline_status(Callback<QString> result_callback, const QJsonObject& device,
                       const QString& pipeline);
  QString _pipeline_status(const QJsonObject& device, const QString& pipeline);

  // --- time-series store
  // "Get all metrics": metric names.
  void vm_get_all_metrics(Callback<std::optional<QStringList>> result_callback,
                          const QJsonObject& device);
  std::optional<QStringList> _vm_get_all_metrics(const QJsonObject& device);
  // "Get all series names": the series of the last 12 months carrying the
  // initial filter, for the given metrics.
  void vm_get_all_series_names(Callback<QueryFilter> result_callback, const QJsonObject& device,
                               const InitialFilter& initial_filter,
                               const QStringList& metric_names);
  QueryFilter _vm_get_all_series_names(const QJsonObject& device,
                                       const InitialFilter& initial_filter,
                                       const QStringList& metric_names);
  // "Get point data precise filtered": the raw samples of [from, to] (s).
  void vm_export_filtered(MetricsCallback result_callback, const QJsonObject& device, qint64 from,
                          qint64 to, qint64 selected, const std::optional<QueryFilter>& filter);
  MetricsResult _vm_export_filtered(const QJsonObject& device, qint64 from, qint64 to,
                                    qint64 selected, const std::optional<QueryFilter>& filter);
  // "Get point data filtered": about 128 aggregated samples per series.
  void vm_query_range_filtered(MetricsCallback result_callback, const QJsonObject& device,
                               qint64 from, qint64 to, qint64 selected,
                               const std::optional<QueryFilter>& filter);
  MetricsResult _vm_query_range_filtered(const QJsonObject& device, qint64 from, qint64 to,
                                         qint64 selected, const std::optional<QueryFilter>& filter);
  // "Export raw point data precise filtered": the export text unchanged.
  void vm_export_raw(Callback<RawExportResult> result_callback, const QJsonObject& device,
                     qint64 from, qint64 to, const std::optional<QueryFilter>& filter);
  RawExportResult _vm_export_raw(const QJsonObject& device, qint64 from, qint64 to,
                                 const std::optional<QueryFilter>& filter);

  // --- log files
  // "Get ai logfiles": {folder: [file names]}.
  void get_ai_logfiles(ItemsCallback result_callback, const QJsonObject& device);
  std::optional<RecordItems> _get_ai_logfiles(const QJsonObject& device);
  // "Get ai logfile": the file's (last) lines as a JSON array.
  void get_ai_logfile(ItemsCallback result_callback, const QJsonObject& device, const QString& path,
                      std::optional<int> last_lines = std::nullopt);
  std::optional<RecordItems> _get_ai_logfile(const QJsonObject& device, const QString& path,
                                             std::optional<int> last_lines = std::nullopt);

  // --- tampering
  // "Check if tampering exists": false for any answer but an OK document.
  void check_tampering_exists(Callback<RecordFlag> result_callback, const QJsonObject& device);
  RecordFlag _check_tampering_exists(const QJsonObject& device);
  // "Get tampering states": _items.
  void get_tampering_states(Callback<std::optional<QJsonValue>> result_callback,
                            const QJsonObject& device);
  std::optional<QJsonValue> _get_tampering_states(const QJsonObject& device);
  // "Get tampering state history": _items.
  void get_tampering_state_history(Callback<std::optional<QJsonValue>> result_callback,
                                   const QJsonObject& device, const QString& storage,
                                   const QString& camera);
  std::optional<QJsonValue> _get_tampering_state_history(const QJsonObject& device,
                                                         const QString& storage,
                                                         const QString& camera);
  // "Get tampering img": the picture, null when the answer is not one.
  void get_tampering_img(Callback<InMemoryFile> result_callback, const QJsonObject& device,
                         const QString& path);
  InMemoryFile _get_tampering_img(const QJsonObject& device, const QString& path);
  // "Get tampering images batched": path -> picture for the paths that gave
  // one; a failing path is logged and skipped.
  void get_tampering_images(Callback<QMap<QString, InMemoryFile>> result_callback,
                            const QJsonObject& device, const QStringList& paths);
  QMap<QString, InMemoryFile> _get_tampering_images(const QJsonObject& device,
                                                    const QStringList& paths);
  // "Get tampering list backgrounds": _items.
  void get_tampering_list_backgrounds(Callback<std::optional<QJsonValue>> result_callback,
                                      const QJsonObject& device, const QString& storage,
                                      const QString& camera);
  std::optional<QJsonValue> _get_tampering_list_backgrounds(const QJsonObject& device,
                                                            const QString& storage,
                                                            const QString& camera);
  // "Tampering add background": the HTTP status; the caller decides what it
  // means. The background gets a fresh name with the file name's extension.
  void tampering_add_background(Callback<int> result_callback, const QJsonObject& device,
                                const QString& storage, const QString& camera,
                                const QByteArray& image_data, const QString& file_name, int hours);
  // The image given as a file is rewound and read whole here, on the caller's
  // thread, so the job never touches the caller's device.
  void tampering_add_background(Callback<int> result_callback, const QJsonObject& device,
                                const QString& storage, const QString& camera,
                                QIODevice* image_file, const QString& file_name, int hours);
  int _tampering_add_background(const QJsonObject& device, const QString& storage,
                                const QString& camera, const QByteArray& image_data,
                                const QString& file_name, int hours);
  // "Tampering delete background": _status of the answer.
  void tampering_delete_background(Callback<std::optional<QString>> result_callback,
                                   const QJsonObject& device, const QString& storage,
                                   const QString& camera, const QString& background);
  std::optional<QString> _tampering_delete_background(const QJsonObject& device,
                                                      const QString& storage, const QString& camera,
                                                      const QString& background);

  // "image/png", "image/jpeg" or "text/plain" by the file name's ending.
  static QByteArray background_content_type(const QString& file_name);
  // A new random UUID followed by the file name's extension (with its dot).
  static QString new_background_name(const QString& file_name);
  // ISO 8601 in the console's local time with its UTC offset ("+02:00").
  static QString local_iso_text(const QDateTime& time);

private:
  std::optional<QJsonObject> get_document(const AuthenticatedConn& conn, const QJsonObject& device,
                                          const QString& path, const QVariantMap& fields = {});
  std::optional<RecordItems> get_items(const QJsonObject& device, const QString& path,
                                       const QVariantMap& fields = {});
  std::optional<SegmentsResult> list_segments(const QJsonObject& device, const QString& kind,
                                              const QString& name, const QDateTime& from,
                                              const QDateTime& to);
  // The export answer's body, or none after reporting a refusal.
  std::optional<QByteArray> export_body(const AuthenticatedConn& conn, qint64 from, qint64 to,
                                        const QueryFilter& filter);
};

}  // namespace corvexa::api

Q_DECLARE_METATYPE(corvexa::api::InMemoryFile)
