#pragma once
// The timeline's source of metric names, series, samples and recorded media
// segments for one stream of one device. The timeline never talks to a device
// itself; VmAsyncDataProvider answers from the guest operations.
//
// Threads: called on the event-loop thread; every operation returns at once
// and calls its result function once, later, on that thread (with the
// operation's empty result when the device refused or is unreachable).

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <optional>

#include "api/api_async_comunicator.h"

namespace corvexa::api {

class AbstractAsyncDataProvider {
public:
  using MetricsCallback = ApiAsyncComunicator::MetricsCallback;
  using SegmentsCallback = ApiAsyncComunicator::SegmentsCallback;
  using InitialFilter = ApiAsyncComunicator::InitialFilter;

  // Below this many seconds a timeline that may be zoomed gets every raw
  // sample; longer ranges, and live timelines always, get aggregates.
  static constexpr qint64 RAW_EXPORT_RANGE_LIMIT = 21600;

  // `source`: the tree item record of the timeline's window (the device's
  // record with `stream` and `type`).
  explicit AbstractAsyncDataProvider(QJsonObject source) : source_(std::move(source)) {}
  virtual ~AbstractAsyncDataProvider() = default;

  const QJsonObject& source() const { return source_; }

  virtual void get_all_metrics(std::function<void(std::optional<QStringList>)> result_callback) = 0;
  virtual void get_all_series_names(std::function<void(QueryFilter)> result_callback,
                                    const InitialFilter& initial_filter,
                                    const QStringList& metric_names) = 0;
  // Result: (from, to, -1, filter, series map).
  virtual void query_range_filtered(MetricsCallback result_callback, qint64 from, qint64 to,
                                    const std::optional<QueryFilter>& filter,
                                    bool read_only = false) = 0;
  virtual void query_precise_data_filtered(MetricsCallback result_callback, qint64 from, qint64 to,
                                           qint64 selected,
                                           const std::optional<QueryFilter>& filter) = 0;
  virtual void get_streams_segments(SegmentsCallback result_callback, const QDateTime& from,
                                    const QDateTime& to) = 0;
  virtual void vm_export_raw(std::function<void(RawExportResult)> result_callback, qint64 from,
                             qint64 to, const std::optional<QueryFilter>& filter) = 0;

  // Whether query_range_filtered uses the raw export for this range.
  static bool uses_raw_export(qint64 from, qint64 to, bool read_only) {
    return to - from < RAW_EXPORT_RANGE_LIMIT && !read_only;
  }

private:
  QJsonObject source_;
};

class VmAsyncDataProvider : public AbstractAsyncDataProvider {
public:
  // `api` gives the main window's guest communicator, or null when there is
  // no main window: then every call does nothing.
  VmAsyncDataProvider(QJsonObject source, std::function<ApiAsyncComunicator*()> api);

  void get_all_metrics(std::function<void(std::optional<QStringList>)> result_callback) override;
  void get_all_series_names(std::function<void(QueryFilter)> result_callback,
                            const InitialFilter& initial_filter,
                            const QStringList& metric_names) override;
  void query_range_filtered(MetricsCallback result_callback, qint64 from, qint64 to,
                            const std::optional<QueryFilter>& filter,
                            bool read_only = false) override;
  void query_precise_data_filtered(MetricsCallback result_callback, qint64 from, qint64 to,
                                   qint64 selected,
                                   const std::optional<QueryFilter>& filter) override;
  void get_streams_segments(SegmentsCallback result_callback, const QDateTime& from,
                            const QDateTime& to) override;
  void vm_export_raw(std::function<void(RawExportResult)> result_callback, qint64 from, qint64 to,
                     const std::optional<QueryFilter>& filter) override;

private:
  std::function<ApiAsyncComunicator*()> api_;
};

}  // namespace corvexa::api
