#pragma once
// The metrics timeline below a player: one row of shaded bars per loaded
// series beside the series tree, the recorded segments, time guidelines, the
// playback cursor and, when interactive, a user-drawn interval with play, zoom
// and export. It loads through a data provider and is steered by its own
// notifications, which its window, the search filters and the range controls
// send (Q_EMIT timeline->dt_moving(t), ...) and which it sends itself.
//
// Threads: event-loop thread only; the provider answers there. A request's
// answer that arrives after the timeline is gone is dropped.

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "api/query_filter.h"
#include "api/vm_async_data_provider.h"
#include "playback/timeline/time_scale.h"
#include "playback/timeline/timeline_data.h"

class QSplitter;

namespace corvexa::playback {

class SeriesTree;
class TimeBar;
class ValueArea;

// The dialogs of the raw-data export; tests replace them.
struct TimelineExportDialogs {
  // The chosen file, or "" when the user chose none.
  std::function<QString(QWidget* parent)> choose_file;
  std::function<void(QWidget* parent, const QString& title, const QString& text)> show_result;
};

class TimelineWidget : public QWidget {
  Q_OBJECT
public:
  // `provider` is owned by the caller and outlives the timeline.
  TimelineWidget(api::AbstractAsyncDataProvider* provider, QWidget* parent = nullptr,
                 bool pipeline_mode = false, bool read_only = false, bool precise_data_mode = false,
                 bool compact_mode = false);
  ~TimelineWidget() override;

  std::pair<QDateTime, QDateTime> get_date_from_to() const;
  std::pair<qint64, qint64> get_from_to_millis() const;
  QList<RowEntry> get_rows_with_coordinates() const;
  const LoadedData& get_rows_data() const { return data_; }
  const LoadedSegments& get_stream_segments_data() const { return segments_; }
  // Cursor time in seconds; none until the first dt_moving or dt_selected.
  std::optional<double> get_tpos() const { return cursor_; }
  void start_working_indicator();
  void stop_working_indicator();
  bool working_indicator_shown() const;

  bool pipeline_mode() const { return pipeline_mode_; }
  bool read_only() const { return read_only_; }
  bool precise_data_mode() const { return precise_data_mode_; }
  bool compact_mode() const { return compact_mode_; }
  // The shown range in seconds, over the value area's width.
  TimeScale scale() const;
  // While the play handle is dragged: the time it is over.
  std::optional<double> proposed_time() const { return proposed_time_; }
  // The last filter received (none before the first).
  const std::optional<api::QueryFilter>& filter() const { return filter_; }

  // Loads what the shown range and filter need unless it is loaded or a
  // request is under way; painting calls both.
  void load_rows_data();
  void load_segments();
  // The rows the value area draws, in its own coordinates.
  QList<RowEntry> rows_for_drawing() const;

  // Asks for a file and writes the raw samples of [start, end] to it.
  void export_interval(double start, double end);
  void set_export_dialogs(TimelineExportDialogs dialogs);

  SeriesTree* series_tree() const { return tree_; }
  TimeBar* time_bar() const { return time_bar_; }
  ValueArea* value_area() const { return value_area_; }

Q_SIGNALS:
  // Playback position (seconds since the epoch, with fraction): moves the cursor.
  void dt_moving(double time);
  // The user chose a time to play (after snapping); sets the cursor.
  void dt_selected(double time);
  // The play handle is being dragged over this time; -1 clears.
  void dt_propsed(double time);
  void filter_changed(const corvexa::api::QueryFilter& filter);
  // Sets the shown range.
  void from_to_changed(const QDateTime& from, const QDateTime& to);
  // Asks the range controls to change the range.
  void from_to_be_changed(const QDateTime& from, const QDateTime& to);
  // Positive zooms in, otherwise out.
  void zoom_requested(int wheel_delta);
  void precise_sticky_requested(double selected_ms, double tolerance_ms);
  void series_scrolled(int value);
  void row_data_loaded();
  // The interval shown in the value area (seconds; -1 for none).
  void interval_selected(double start, double end);
  // Sets the interval and its handles (seconds; -1 for none).
  void interval_proposed(double start, double end);

private:
  void build_layout();
  void connect_notifications();
  void move_cursor(double time);
  void select_time(double time);
  void propose_time(double time);
  void take_filter(const api::QueryFilter& filter);
  void set_range(const QDateTime& from, const QDateTime& to);
  void find_sticky_time(double selected_ms, double tolerance_ms);
  void take_rows_answer(api::MetricsResult result);
  void take_segments_answer(const std::optional<api::SegmentsResult>& result);
  void write_export(const QString& path, const QByteArray& text);
  void repaint_bars();

  api::AbstractAsyncDataProvider* provider_;
  bool pipeline_mode_;
  bool read_only_;
  bool precise_data_mode_;
  bool compact_mode_;

  double from_ = 0;
  double to_ = 0;
  std::optional<double> cursor_;
  std::optional<double> proposed_time_;
  std::optional<api::QueryFilter> filter_;
  quint64 filter_generation_ = 0;

  LoadedData data_;
  LoadedSegments segments_;
  // Held while a request is under way; never waited on.
  bool rows_request_in_flight_ = false;
  bool segments_request_in_flight_ = false;

  TimelineExportDialogs export_dialogs_;
  QSplitter* splitter_ = nullptr;
  SeriesTree* tree_ = nullptr;
  QWidget* bar_area_ = nullptr;
  TimeBar* time_bar_ = nullptr;
  ValueArea* value_area_ = nullptr;
};

}  // namespace corvexa::playback
