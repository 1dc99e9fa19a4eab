/*
 * Records data queries and lets a test decide when each sample or segment query is answered. An
 * overridden query moves its callback and arguments into a vector and returns at once; the
 * answering methods then run the oldest waiting callback on the calling thread. Records stay in
 * their vectors, and a counter per vector marks where the unanswered ones begin, so tests can look
 * at old and new requests by index. Exports are recorded without an answering method, so a test
 * calls the stored callback itself.
 */
#pragma once
// A data provider that records every request and answers only when the test
// says so, as a device would, later and on the event-loop thread.

#include <QJsonArray>
#include <QJsonObject>
#include <vector>

#include "api/vm_async_data_provider.h"

namespace corvexa::test {

class FakeDataProvider : public api::AbstractAsyncDataProvider {
public:
  // Range and precise queries share this record and one vector, which keeps their relative order;
  // precise tells them apart, and selected stays -1 for a range query.
  struct RowsRequest {
    MetricsCallback callback;
    qint64 from = 0;
    qint64 to = 0;
    qint64 selected = -1;
    std::optional<api::QueryFilter> filter;
    bool read_only = false;
    bool precise = false;
  };
  struct SegmentsRequest {
    SegmentsCallback callback;
    QDateTime from;
    QDateTime to;
  };
  struct ExportRequest {
    std::function<void(api::RawExportResult)> callback;
    qint64 from = 0;
    qint64 to = 0;
    std::optional<api::QueryFilter> filter;
  };

  FakeDataProvider()
      : AbstractAsyncDataProvider(QJsonObject{{"stream", "p1"}, {"type", "pipeline"}}) {}

  // This query and the next drop their callback, so code that waits for names gets no answer.
  void get_all_metrics(std::function<void(std::optional<QStringList>)>) override {}
  void get_all_series_names(std::function<void(api::QueryFilter)>, const InitialFilter&,
                            const QStringList&) override {}
  void query_range_filtered(MetricsCallback callback, qint64 from, qint64 to,
                            const std::optional<api::QueryFilter>& filter,
                            bool read_only) override {
    // The values are matched to the struct's members by position, so reordering RowsRequest means
    // changing both calls.
    rows.push_back({std::move(callback), from, to, -1, filter, read_only, false});
  }
  void query_precise_data_filtered(MetricsCallback callback, qint64 from, qint64 to,
                                   qint64 selected,
                                   const std::optional<api::QueryFilter>& filter) override {
    rows.push_back({std::move(callback), from, to, selected, filter, false, true});
  }
  void get_streams_segments(SegmentsCallback callback, const QDateTime& from,
                            const QDateTime& to) override {
    segments.push_back({std::move(callback), from, to});
  }
  void vm_export_raw(std::function<void(api::RawExportResult)> callback, qint64 from, qint64 to,
                     const std::optional<api::QueryFilter>& filter) override {
    exports.push_back({std::move(callback), from, to, filter});
  }

  // Answers the oldest unanswered sample request with `series`.
  void answer_rows(const api::SeriesMap& series) {
    // The record is moved out and counted before its callback runs, because the callback may issue
    // a new query and make the vector reallocate. Afterwards the stored times are still readable,
    // but the callback and filter have been moved from. at() throws when nothing is waiting.
    RowsRequest request = std::move(rows.at(answered_rows++));
    request.callback({request.from, request.to, request.selected, request.filter, series});
  }
  void answer_segments(const QJsonArray& items) {
    SegmentsRequest request = std::move(segments.at(answered_segments++));
    request.callback(api::SegmentsResult{request.from, request.to, items});
  }
  // Reports failure as an empty optional, which differs from a successful answer with no segments.
  void refuse_segments() {
    SegmentsRequest request = std::move(segments.at(answered_segments++));
    request.callback(std::nullopt);
  }
  int pending_rows() const { return int(rows.size()) - answered_rows; }
  int pending_segments() const { return int(segments.size()) - answered_segments; }

  std::vector<RowsRequest> rows;
  std::vector<SegmentsRequest> segments;
  std::vector<ExportRequest> exports;
  int answered_rows = 0;
  int answered_segments = 0;
};

}  // namespace corvexa::test
